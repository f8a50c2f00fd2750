/*
 * Builds the fixed object model the catalogue store works with: three entity descriptions, each
 * with a name, a list of attribute name and type pairs and, for filelist and playlist, a list of
 * relations. Each relation names its destination entity and the inverse relation on that entity,
 * and each pair names the other back. Renaming or removing one side therefore needs the same
 * change on the other. The model is handed out as a shared pointer to const, so every holder sees
 * the same description and none can alter it.
 */
#include "LibraryObjectModel.h"

namespace cinebrook {

using platform::objectstore::AttributeType;
using platform::objectstore::EntityDescription;
using platform::objectstore::ObjectModel;

// The attribute and relation names here are the keys that records are read and written by. A
// change here must be matched wherever the same key is used. uniqueId, title and labelColorNo
// appear on both filelist and playlist.
std::shared_ptr<const ObjectModel> makeLibraryObjectModel() {
    using T = AttributeType;
    // Each relation entry reads {name, destination entity, inverse name, flag}. The flag is true
    // on every relation except parent. applist is given no relation list at all.
    return std::make_shared<const ObjectModel>(std::vector<EntityDescription>{
        EntityDescription(QStringLiteral("filelist"),
                          {{QStringLiteral("uniqueId"), T::String},
                           {QStringLiteral("title"), T::String},
                           {QStringLiteral("filePath"), T::String},
                           {QStringLiteral("fileTypeName"), T::String},
                           // 64-bit: movie files of 2 GiB and more keep their size.
                           {QStringLiteral("fileSize"), T::Integer64},
                           {QStringLiteral("fileDate"), T::Date},
                           {QStringLiteral("playTime"), T::Integer32},
                           {QStringLiteral("imageWidth"), T::Integer32},
                           {QStringLiteral("imageHeight"), T::Integer32},
                           {QStringLiteral("hasImage"), T::Boolean},
                           {QStringLiteral("labelColorNo"), T::Integer32},
                           {QStringLiteral("addDate"), T::Date},
                           {QStringLiteral("chapterSet"), T::String}},
                          {{QStringLiteral("rlt_playlist"), QStringLiteral("playlist"), QStringLiteral("rlt_filelist"), true}}),
        EntityDescription(QStringLiteral("playlist"),
                          {{QStringLiteral("uniqueId"), T::String},
                           {QStringLiteral("title"), T::String},
                           {QStringLiteral("isFolder"), T::Boolean},
                           {QStringLiteral("isExpand"), T::Boolean},
                           {QStringLiteral("groupNo"), T::Integer32},
                           {QStringLiteral("labelColorNo"), T::Integer32},
                           {QStringLiteral("index"), T::Integer32}},
                          {{QStringLiteral("parent"), QStringLiteral("playlist"), QStringLiteral("children"), false},
                           {QStringLiteral("children"), QStringLiteral("playlist"), QStringLiteral("parent"), true},
                           {QStringLiteral("rlt_filelist"), QStringLiteral("filelist"), QStringLiteral("rlt_playlist"), true}}),
        EntityDescription(QStringLiteral("applist"),
                          {{QStringLiteral("index"), T::Integer32},
                           {QStringLiteral("appName"), T::String},
                           {QStringLiteral("filePath"), T::String}}),
    });
}

}  // namespace cinebrook

#pragma once

#include <QString>
#include <QStringView>

// The names of the catalogue's entities and of their attributes and relations, as the store
// keeps them: one place, so a misspelt key cannot read an absent value unnoticed.
namespace cinebrook::recordKeys {

// A name usable wherever the store's interfaces take a QStringView or a QString.
struct RecordKey {
    QStringView name;

    constexpr operator QStringView() const { return name; }
    operator QString() const { return name.toString(); }
};

// Entities.
inline constexpr RecordKey filelist{u"filelist"};  // a library item
inline constexpr RecordKey playlist{u"playlist"};  // a playlist or a folder of playlists
inline constexpr RecordKey applist{u"applist"};    // an application of the open-with list

// Shared by several entities.
inline constexpr RecordKey uniqueId{u"uniqueId"};
inline constexpr RecordKey title{u"title"};
inline constexpr RecordKey filePath{u"filePath"};
inline constexpr RecordKey labelColorNo{u"labelColorNo"};
inline constexpr RecordKey index{u"index"};

// filelist.
inline constexpr RecordKey fileTypeName{u"fileTypeName"};
inline constexpr RecordKey fileSize{u"fileSize"};
inline constexpr RecordKey fileDate{u"fileDate"};
inline constexpr RecordKey playTime{u"playTime"};
inline constexpr RecordKey imageWidth{u"imageWidth"};
inline constexpr RecordKey imageHeight{u"imageHeight"};
inline constexpr RecordKey hasImage{u"hasImage"};
inline constexpr RecordKey addDate{u"addDate"};
inline constexpr RecordKey chapterSet{u"chapterSet"};
inline constexpr RecordKey rltPlaylist{u"rlt_playlist"};

// playlist.
inline constexpr RecordKey isFolder{u"isFolder"};
inline constexpr RecordKey isExpand{u"isExpand"};
inline constexpr RecordKey groupNo{u"groupNo"};
inline constexpr RecordKey parent{u"parent"};
inline constexpr RecordKey children{u"children"};
inline constexpr RecordKey rltFilelist{u"rlt_filelist"};

// applist.
inline constexpr RecordKey appName{u"appName"};

}  // namespace cinebrook::recordKeys

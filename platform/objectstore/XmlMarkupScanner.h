#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>
#include <vector>

namespace platform::objectstore {

// Walks the markup of an XML document in UTF-8, for documents of a known, simple shape:
// elements with attributes and text, nothing else (no DOCTYPE, comments, CDATA or
// processing instructions besides the XML declaration). Problems are thrown as
// StoreReadFailure "line N: ...".
class XmlMarkupScanner {
public:
    struct StartTag {
        QByteArray name;
        std::vector<std::pair<QByteArray, QString>> attributes;
        bool empty = false;  // <name .../>

        QString attribute(const char* name) const;  // "" when absent
    };

    explicit XmlMarkupScanner(const QByteArray& document) : document_(document) {}

    // A byte order mark and an XML declaration (whose encoding, if named, must be UTF-8).
    void skipPrologue();
    void skipWhitespace();
    bool atEnd() const { return position_ >= document_.size(); }
    bool startsWith(const char* literal) const;

    StartTag readStartTag();  // at '<'
    void readEndTag(const char* name);
    // The raw bytes up to the next '<' (or the end).
    QByteArrayView textUntilMarkup();

    [[noreturn]] void fail(const QString& message) const;

    // Text with its references (&lt; &gt; &amp; &quot; &apos; &#N; &#xN;) resolved; nothing
    // when a reference is malformed or names a character XML does not allow.
    static std::optional<QString> resolveReferences(QStringView text);

private:
    QByteArray readName();
    QString readAttributeValue();
    void expect(const char* literal);

    const QByteArray& document_;
    qsizetype position_ = 0;
};

}  // namespace platform::objectstore

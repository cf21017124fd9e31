#pragma once

// Sort keys of titles under a QCollator's settings, as plain bytes: two titles
// compare as their keys do byte by byte (a key that is the start of another
// comes first), exactly as QCollatorSortKey::compare orders QCollator's own
// keys. Those keep their bytes to themselves and compare through three
// pointers each; these can be laid out in one buffer and compared in place.
//
// A locale other than C collates through ICU, set up as QCollator sets up its
// own collator: the locale's BCP 47 name, normalization on, the locale's own
// strength when case-sensitive and secondary strength otherwise, numeric mode,
// and punctuation shifted when it is ignored. In the C locale QCollator does
// not collate, whatever the case setting: its keys are the UTF-8 bytes,
// compared as C strings; these are the same bytes up to the first zero byte.

#include <QCollator>
#include <QStringView>
#include <memory>
#include <string>

namespace brindlex {

class TitleSortKeys {
public:
    // One object per thread: an ICU collator is not shared between threads.
    explicit TitleSortKeys(const QCollator& collation);
    ~TitleSortKeys();
    TitleSortKeys(const TitleSortKeys&) = delete;
    TitleSortKeys& operator=(const TitleSortKeys&) = delete;

    // Appends the key of `title` to `out`.
    void append(QStringView title, std::string& out);

private:
    struct Icu;
    std::unique_ptr<Icu> m_icu; // null in the C locale
};

} // namespace brindlex

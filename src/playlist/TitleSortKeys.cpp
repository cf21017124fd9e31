#include "playlist/TitleSortKeys.h"

#include <QLocale>
#include <algorithm>
#include <unicode/ucol.h>

namespace brindlex {

namespace {

UCollator* openCollator(const QCollator& collation, bool normalize)
{
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray name = collation.locale().bcp47Name().toLatin1().replace('-', '_');
    UCollator* collator = ucol_open(name.constData(), &status);
    if (U_FAILURE(status))
        return nullptr;
    ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, normalize ? UCOL_ON : UCOL_OFF, &status);
    ucol_setAttribute(collator, UCOL_STRENGTH,
                      collation.caseSensitivity() == Qt::CaseSensitive ? UCOL_DEFAULT_STRENGTH : UCOL_SECONDARY, &status);
    ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, collation.numericMode() ? UCOL_ON : UCOL_OFF, &status);
    ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, collation.ignorePunctuation() ? UCOL_SHIFTED : UCOL_NON_IGNORABLE,
                      &status);
    return collator;
}

// Text below U+0300 holds no combining mark and no character that
// decomposes into a mark first: it is in the form (FCD) for which ICU gives
// the same keys without its normalization check, which costs about as much
// as the key itself.
bool needsNoNormalization(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x300; });
}

} // namespace

struct TitleSortKeys::Icu {
    UCollator* normalizing = nullptr;
    UCollator* plain = nullptr;

    ~Icu()
    {
        if (normalizing)
            ucol_close(normalizing);
        if (plain)
            ucol_close(plain);
    }
};

TitleSortKeys::TitleSortKeys(const QCollator& collation)
{
    if (collation.locale().language() == QLocale::C)
        return;
    m_icu = std::make_unique<Icu>();
    m_icu->normalizing = openCollator(collation, true);
    m_icu->plain = openCollator(collation, false);
}

TitleSortKeys::~TitleSortKeys() = default;

void TitleSortKeys::append(QStringView title, std::string& out)
{
    if (!m_icu) {
        // QCollator compares these as C strings: nothing after a zero byte counts.
        const QByteArray bytes = title.toUtf8();
        out.append(bytes.constData(), std::size_t(std::find(bytes.begin(), bytes.end(), '\0') - bytes.begin()));
        return;
    }
    UCollator* collator = needsNoNormalization(title) ? m_icu->plain : m_icu->normalizing;
    if (collator == nullptr)
        return;
    const auto* text = reinterpret_cast<const UChar*>(title.utf16());
    // Most keys fit the buffer; a longer one is asked for again at its size.
    uint8_t buffer[512];
    const int32_t size = ucol_getSortKey(collator, text, int32_t(title.size()), buffer, int32_t(sizeof buffer));
    if (std::size_t(size) <= sizeof buffer) {
        out.append(reinterpret_cast<const char*>(buffer), std::size_t(size));
        return;
    }
    const std::size_t at = out.size();
    out.resize(at + std::size_t(size));
    ucol_getSortKey(collator, text, int32_t(title.size()), reinterpret_cast<uint8_t*>(out.data() + at), size);
}

} // namespace brindlex

#pragma once

// A common file dialog as the window owns it: a named, non-visual object whose
// title and filter language files can replace. The desktop seam shows it.

#include <QObject>
#include <QString>

namespace brindlex {

class CommonDialog : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Title READ title WRITE setTitle)
    Q_PROPERTY(QString Filter READ filter WRITE setFilter)
    Q_PROPERTY(QString DefaultExt READ defaultExt WRITE setDefaultExt)

public:
    enum class Kind { Open, Save };

    CommonDialog(Kind kind, const QString& name, QObject* owner);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    // Windows form: "Description|pattern[|Description|pattern...]"; patterns split by ';'.
    [[nodiscard]] QString filter() const { return m_filter; }
    void setFilter(const QString& filter) { m_filter = filter; }
    [[nodiscard]] QString defaultExt() const { return m_defaultExt; }
    void setDefaultExt(const QString& ext) { m_defaultExt = ext; }

    [[nodiscard]] bool allowMultiSelect() const { return m_allowMultiSelect; }
    void setAllowMultiSelect(bool on) { m_allowMultiSelect = on; }
    [[nodiscard]] bool overwritePrompt() const { return m_overwritePrompt; }
    void setOverwritePrompt(bool on) { m_overwritePrompt = on; }

    // The filter in Qt's form: "Description (pattern pattern);;...", the
    // description alone when it already ends with its patterns in parentheses.
    [[nodiscard]] QString qtNameFilters() const;

private:
    Kind m_kind;
    QString m_title;
    QString m_filter;
    QString m_defaultExt;
    bool m_allowMultiSelect = false;
    bool m_overwritePrompt = false;
};

} // namespace brindlex

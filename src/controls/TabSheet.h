#pragma once

#include <QWidget>

class QTabWidget;

namespace brindlex {

// One page of a page control (a QTabWidget). Its caption is the page's tab text.
class TTabSheet : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)

public:
    explicit TTabSheet(QWidget* parent = nullptr);

    // The tab text while the page sits in a page control; before that, the
    // caption it was given last.
    [[nodiscard]] QString caption() const;
    void setCaption(const QString& caption);

    // The page control holding this page, or nullptr.
    [[nodiscard]] QTabWidget* pageControl() const;

private:
    QString m_caption;
};

} // namespace brindlex

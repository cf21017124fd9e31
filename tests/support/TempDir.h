#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace brindlex::test {

// A scratch folder that disappears with the test.
class TempDir {
public:
    TempDir();
    [[nodiscard]] QString path() const { return m_dir.path(); }
    // Full path of `name` inside the folder, with '/' separators.
    [[nodiscard]] QString file(const QString& name) const;
    // Writes `bytes` to `name` (creating folders on the way) and returns its full path.
    QString write(const QString& name, const QByteArray& bytes) const;
    [[nodiscard]] static QByteArray read(const QString& fullPath);

private:
    QTemporaryDir m_dir;
};

} // namespace brindlex::test

/*
 * Prepares a main window over a TempDir. Language files go under app/language, settings go to
 * store under Software\Brindlex, start builds the context and the TfrmBrindlex window, and
 * shutDown destroys them again.
 */
#include "support/WindowFixture.h"

#include <QDir>

namespace brindlex::test {

void WindowFixture::addLanguage(const QString& file, const QByteArray& bytes)
{
    // Placed beside the app/brindlex path that start passes to Init.
    dir.write("app/language/" + file, bytes);
}

void WindowFixture::addShippedLanguages()
{
    const QDir shipped(QStringLiteral(BRINDLEX_LANGUAGE_DIR));
    for (const QString& name : shipped.entryList({QStringLiteral("*.lng")}, QDir::Files))
        addLanguage(name, TempDir::read(shipped.filePath(name)));
}

void WindowFixture::rememberLanguage(const QString& file)
{
    store.writeString(QStringLiteral("Software\\Brindlex"), QStringLiteral("SelLng"), file);
}

void WindowFixture::start(const PropertyTable& properties)
{
    // Pictures of movies start the web engine: only tests of the pictures want them.
    if (!store.readString(QStringLiteral("Software\\Brindlex"), QStringLiteral("ShowPictures")))
        store.writeString(QStringLiteral("Software\\Brindlex"), QStringLiteral("ShowPictures"), QStringLiteral("0"));
    context = Init({dir.file("app/brindlex"), &record, store, dir.file("data/Brindlex/"), desktopLocale}, properties);
    window = std::make_unique<TfrmBrindlex>(context, desktop);
}

void WindowFixture::shutDown()
{
    // The window is destroyed first, then the language held by the context.
    window.reset();
    context.lang.reset();
}

} // namespace brindlex::test

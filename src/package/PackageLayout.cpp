#include "package/PackageLayout.h"

#include "platform/AppError.h"
#include "platform/FileSystemName.h"

#include <sstream>
#include <toml++/toml.h>
#include <yaml.h>

namespace brindlex {

namespace {

// Every field of the archive's meta.yaml, in the order of its documentation.
const char* const kCurationFields[] = {
    "Title", "Alternate Titles", "Library", "Series", "Developer", "Publisher", "Play Mode", "Release Date",
    "Version", "Languages", "Extreme", "Tags", "Tag Categories", "Source", "Platform", "Status",
    "Application Path", "Launch Command", "Game Notes", "Original Description", "Curation Notes",
};

// Escapes every byte but unreserved ones and '/', so "arcade/my game.swf" becomes
// "arcade/my%20game.swf" and its folders stay separate.
QByteArray escapedPath(const QByteArray& path)
{
    return path.toPercentEncoding("/");
}

// The movie's path below its host's folder (the whole path for a game with no host).
QByteArray pathBelowHost(const GameFiles& game)
{
    // With a host, movieRelative begins with the host's folder, so dropping the first segment
    // turns "games.example.org/arcade/start.swf" into "arcade/start.swf"; with no '/', indexOf
    // gives -1 and mid(0) keeps the whole name.
    return game.host.isEmpty() ? game.movieRelative : game.movieRelative.mid(game.movieRelative.indexOf('/') + 1);
}

QByteArray contentName(const GameFiles& game, PackageKind kind, const QByteArray& relative)
{
    // Hostless curation: game.swf goes to content/localflash/game.swf. With a host, the relative
    // path already begins with the host folder, and a player bundle keeps paths as they are.
    if (kind == PackageKind::Curation && game.host.isEmpty())
        return QByteArray("content/") + kLocalFilesHost + '/' + relative;
    return "content/" + relative;
}

class YamlEmitter {
public:
    YamlEmitter()
    {
        yaml_emitter_initialize(&m_emitter);
        // The output callback collects all output in m_bytes; width -1 keeps long values such as
        // the notes on one line instead of folding them.
        yaml_emitter_set_output(&m_emitter, &YamlEmitter::write, this);
        yaml_emitter_set_unicode(&m_emitter, 1);
        yaml_emitter_set_width(&m_emitter, -1);
    }
    ~YamlEmitter() { yaml_emitter_delete(&m_emitter); }
    YamlEmitter(const YamlEmitter&) = delete;
    YamlEmitter& operator=(const YamlEmitter&) = delete;

    void put(yaml_event_t& event, int initialized)
    {
        // `initialized` is the result of the matching *_initialize call, so a failed setup and a
        // failed emit both end in the same error.
        if (!initialized || !yaml_emitter_emit(&m_emitter, &event))
            throw AppError(QStringLiteral("Cannot write the curation's metadata"));
    }
    void scalar(const QByteArray& text)
    {
        yaml_event_t event;
        // Plain where YAML reads it back as the same string, quoted where it would not.
        put(event, yaml_scalar_event_initialize(&event, nullptr, nullptr, (yaml_char_t*)text.constData(),
                                                 int(text.size()), 1, 1, YAML_ANY_SCALAR_STYLE));
    }
    [[nodiscard]] const QByteArray& bytes() const { return m_bytes; }
    yaml_emitter_t* get() { return &m_emitter; }

private:
    static int write(void* self, unsigned char* buffer, size_t size)
    {
        static_cast<YamlEmitter*>(self)->m_bytes.append(reinterpret_cast<const char*>(buffer), qsizetype(size));
        return 1;
    }
    yaml_emitter_t m_emitter;
    QByteArray m_bytes;
};

} // namespace

QByteArray launchAddress(const GameFiles& game)
{
    const QByteArray host = game.host.isEmpty() ? QByteArray(kLocalFilesHost) : encodeFileName(game.host);
    return "http://" + host + '/' + escapedPath(pathBelowHost(game));
}

QByteArray playerBundleToml(const GameFiles& game)
{
    const toml::table document{
        {"bundle", toml::table{{"name", game.title.toStdString()},
                               {"url", ("file:///" + escapedPath(game.movieRelative)).toStdString()}}}};
    std::ostringstream out;
    out << document << '\n';
    return QByteArray::fromStdString(out.str());
}

QString curationNotes(const GameFiles& game, const QString& picturesNote)
{
    QStringList lines;
    // Only missing names are listed; refused ones stay out. The result is empty when there are no
    // missing names and no pictures note.
    if (!game.missing.empty()) {
        lines << QStringLiteral("Files the game names that were not found, and are not in this curation:");
        for (const UnansweredName& name : game.missing)
            lines << QStringLiteral("- ") + fileNameForDisplay(decodeFileName(name.name));
    }
    if (!picturesNote.isEmpty())
        lines << picturesNote;
    return lines.join(QLatin1Char('\n'));
}

QByteArray curationMeta(const GameFiles& game, const QString& notes)
{
    const QByteArray launch = launchAddress(game);
    // Only five fields get values; every other field of kCurationFields is written empty. Source
    // repeats the launch address only when the host is known.
    const auto valueOf = [&](const QByteArray& field) -> QByteArray {
        if (field == "Title")
            return game.title.toUtf8();
        if (field == "Platform")
            return "Flash";
        if (field == "Launch Command")
            return launch;
        if (field == "Source")
            return game.host.isEmpty() ? QByteArray() : launch;
        if (field == "Curation Notes")
            return notes.toUtf8();
        return {};
    };
    YamlEmitter emitter;
    yaml_event_t event;
    emitter.put(event, yaml_stream_start_event_initialize(&event, YAML_UTF8_ENCODING));
    emitter.put(event, yaml_document_start_event_initialize(&event, nullptr, nullptr, nullptr, 1));
    emitter.put(event, yaml_mapping_start_event_initialize(&event, nullptr, nullptr, 1, YAML_BLOCK_MAPPING_STYLE));
    for (const char* field : kCurationFields) {
        emitter.scalar(field);
        emitter.scalar(valueOf(field));
    }
    emitter.put(event, yaml_mapping_end_event_initialize(&event));
    emitter.put(event, yaml_document_end_event_initialize(&event, 1));
    emitter.put(event, yaml_stream_end_event_initialize(&event));
    return emitter.bytes();
}

PackageLayout layoutOf(const GameFiles& game, PackageKind kind, const Pictures& pictures, const QString& picturesNote)
{
    PackageLayout layout;
    if (kind == PackageKind::PlayerBundle) {
        layout.texts.push_back({"ruffle-bundle.toml", playerBundleToml(game)});
    } else {
        layout.texts.push_back({"meta.yaml", curationMeta(game, curationNotes(game, picturesNote))});
        // Pictures that could not be drawn are left out rather than written empty.
        if (!pictures.logo.isEmpty())
            layout.texts.push_back({"logo.png", pictures.logo});
        if (!pictures.screenshot.isEmpty())
            layout.texts.push_back({"ss.png", pictures.screenshot});
    }
    // Entries keep game.files order, so the movie comes first.
    for (const PackedFile& file : game.files)
        layout.files.emplace_back(contentName(game, kind, file.relative), file);
    return layout;
}

} // namespace brindlex

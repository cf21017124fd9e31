#include "controls/JpegImage.h"

#include <QFile>

#include <csetjmp>
#include <cstdio> // jpeglib.h uses FILE without including stdio.h

#include <jpeglib.h>

// The resources sit in a static library: nothing would pull their object file
// into the program unless it is referenced. Q_INIT_RESOURCE must be called
// outside any namespace.
static void registerResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    (void)registered;
}

namespace brindlex {

namespace {

// libjpeg reports fatal errors by calling error_exit, which must not return.
// The default one ends the process; ours jumps back to runDecoder instead.
struct ErrorManager {
    jpeg_error_mgr pub; // first member: libjpeg hands back a pointer to it
    std::jmp_buf jump;
};

[[noreturn]] void failDecode(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// A warning (level -1) means damaged data, e.g. a premature end of the file
// that libjpeg would pad with grey. Trace messages (level >= 0) are ignored.
void onMessage(j_common_ptr cinfo, int level)
{
    if (level < 0)
        failDecode(cinfo);
}

void discardOutput(j_common_ptr) {}

// Everything the jump may cross lives outside runDecoder's frame: runDecoder
// holds only plain pointers, so a longjmp skips no destructor and reads no
// local that changed after setjmp.
struct DecodeState {
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    const unsigned char* data = nullptr;
    unsigned long size = 0;
    QImage* image = nullptr;
};

bool runDecoder(DecodeState* state)
{
    jpeg_decompress_struct* cinfo = &state->cinfo;
    cinfo->err = jpeg_std_error(&state->errors.pub);
    state->errors.pub.error_exit = failDecode;
    state->errors.pub.emit_message = onMessage;
    state->errors.pub.output_message = discardOutput;

    if (setjmp(state->errors.jump) != 0) {
        jpeg_destroy_decompress(cinfo);
        return false;
    }

    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, state->data, state->size);
    jpeg_read_header(cinfo, TRUE);
    cinfo->out_color_space = JCS_RGB;
    jpeg_start_decompress(cinfo);

    const int width = static_cast<int>(cinfo->output_width);
    const int height = static_cast<int>(cinfo->output_height);
    // The temporary dies at the end of this statement, before libjpeg runs again.
    *state->image = QImage(width, height, QImage::Format_RGB888);
    if (state->image->isNull() || cinfo->output_components != 3) {
        jpeg_destroy_decompress(cinfo);
        return false;
    }

    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = state->image->scanLine(static_cast<int>(cinfo->output_scanline));
        jpeg_read_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_decompress(cinfo);
    jpeg_destroy_decompress(cinfo);
    return true;
}

} // namespace

QImage decodeJpeg(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};

    QImage image;
    DecodeState state{};
    state.data = reinterpret_cast<const unsigned char*>(bytes.constData());
    state.size = static_cast<unsigned long>(bytes.size());
    state.image = &image;
    if (!runDecoder(&state))
        return {};
    return image;
}

QImage loadBanner()
{
    registerResources();
    QFile file(QStringLiteral(":/banner.jpg"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decodeJpeg(file.readAll());
}

} // namespace brindlex

/*
 * Tests decodeJpeg and loadBanner. The built-in banner must decode to its expected size and
 * colours. A one-channel JPEG encoded here with libjpeg must come out as RGB with equal channels.
 * Every kind of broken or non-JPEG input must give a null QImage rather than a partial picture.
 */
#include "controls/JpegImage.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

#include <gtest/gtest.h>

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void registerBannerResource()
{
    // Registers the resource collection, so the ":/banner.jpg" path in bannerBytes can be opened.
    Q_INIT_RESOURCE(resources);
}

using brindlex::decodeJpeg;
using brindlex::loadBanner;

namespace {

// A one-channel JPEG built with libjpeg itself: left half black, right half white.
QByteArray grayscaleJpeg(int width, int height)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    // libjpeg's standard error handler ends the whole process on a fatal error, so a failure while
    // encoding stops the test binary rather than one test.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // libjpeg allocates the output buffer itself with malloc and grows it as needed, filling out
    // and outSize by the time jpeg_finish_compress returns; hence std::free below.
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // One scanline is reused for every row: columns below width/2 stay 0 and the rest become 0xFF,
    // so for width 32 columns 0–15 are black and 16–31 are white.
    QByteArray row(width, '\0');
    for (int x = width / 2; x < width; ++x)
        row[x] = char(0xFF);
    // next_scanline advances by one per jpeg_write_scanlines call, so the loop writes exactly
    // image_height rows.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rowPtr = reinterpret_cast<JSAMPROW>(row.data());
        jpeg_write_scanlines(&cinfo, &rowPtr, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The bytes are copied into the QByteArray before the libjpeg buffer is freed, so nothing
    // points into released memory.
    QByteArray bytes(reinterpret_cast<const char*>(out), static_cast<qsizetype>(outSize));
    std::free(out);
    return bytes;
}

QByteArray bannerBytes()
{
    registerBannerResource();
    QFile file(QStringLiteral(":/banner.jpg"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

} // namespace

TEST(JpegImage, BannerIsTheDesignedPicture)
{
    const QImage banner = loadBanner();
    ASSERT_FALSE(banner.isNull());
    EXPECT_EQ(banner.size(), QSize(490, 120));

    // Black ground at the upper corners, where neither emblem nor lettering reach.
    for (const QPoint corner : {QPoint(0, 0), QPoint(489, 0)}) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(corner.x()).arg(corner.y()).toStdString());
        const QColor c = banner.pixelColor(corner);
        // A sum under 30 leaves room for a little compression noise around pure black.
        EXPECT_LT(c.red() + c.green() + c.blue(), 30);
    }
    // The dark red band runs along the whole lower edge.
    for (const int x : {2, 245, 487}) {
        SCOPED_TRACE(x);
        // y 116 lies in the last rows of the 120-row banner, inside the band.
        const QColor c = banner.pixelColor(x, 116);
        EXPECT_GT(c.red(), 80);
        EXPECT_LT(c.green(), 40);
        EXPECT_LT(c.blue(), 40);
    }
}

TEST(JpegImage, GrayscaleComesOutAsRgb)
{
    const QImage image = decodeJpeg(grayscaleJpeg(32, 16));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(32, 16));
    // Columns 2 and 29 are well away from the black/white edge at column 16, so compression
    // artefacts near the edge do not touch the thresholds.
    EXPECT_LT(qGray(image.pixel(2, 8)), 20);
    EXPECT_GT(qGray(image.pixel(29, 8)), 235);
    const QRgb white = image.pixel(29, 8);
    EXPECT_EQ(qRed(white), qBlue(white)); // grey stays grey: channels were not mixed up
}

TEST(JpegImage, DamagedDataGivesNullImage)
{
    const QByteArray banner = bannerBytes();
    // The overwrite below covers bytes 2000–2399, so the banner must be longer than that for the
    // case to damage scan data and not the trailer.
    ASSERT_GT(banner.size(), 4000);

    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage(4, 4, QImage::Format_RGB32).save(&buffer, "PNG");
    }
    QByteArray scrambledScan = banner;
    // XOR with the index changes each byte differently, so the damaged run is not one repeated
    // value.
    for (qsizetype i = 2000; i < 2400; ++i)
        scrambledScan[i] = char(0xA5 ^ i);

    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"garbage", QByteArray(300, 'x')},
        {"start marker only", QByteArray("\xFF\xD8", 2)},
        {"cut inside the headers", banner.left(120)},
        {"cut in half", banner.left(banner.size() / 2)},
        {"scan data overwritten", scrambledScan},
        {"another format", png},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(decodeJpeg(c.bytes).isNull());
    }
}


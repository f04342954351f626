#include "media/PngFile.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

// libpng reports errors by longjmp: the functions that call setjmp hold no
// objects with destructors, and the buffers they fill are made outside them.
namespace {

constexpr int kSignatureBytes = 8;

struct Input {
    const png_byte *data;
    size_t size;
    size_t at;
};

void readInput(png_structp png, png_bytep out, size_t length)
{
    auto *input = static_cast<Input *>(png_get_io_ptr(png));
    if (length > input->size - input->at)
        png_error(png, "the file ends early");
    std::memcpy(out, input->data + input->at, length);
    input->at += length;
}

[[noreturn]] void fail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void ignore(png_structp, png_const_charp) {}

struct Header {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int passes = 0;
    size_t rowBytes = 0;
};

// Reads the header and asks for 8-bit RGBA rows, whatever the file holds.
bool readHeader(png_structp png, png_infop info, Header &header)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    header.passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    header.width = png_get_image_width(png, info);
    header.height = png_get_image_height(png, info);
    header.rowBytes = png_get_rowbytes(png, info);
    return header.rowBytes == size_t{header.width} * 4;
}

struct Rows {
    png_bytep kept;    // the rows that show, full width, each kept over the passes
    size_t keptStride; // 0: one row for them all, copied as soon as it is read
    png_bytep scratch; // every other row
    int keptRows;
};

// Each pass of an interlaced picture adds its pixels to the rows already read;
// the rows that show are complete once the last pass has reached them.
bool readRows(png_structp png, const Header &header, const Rows &rows, QImage &image)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    const size_t keptBytes = size_t(image.width()) * 4;
    for (int pass = 0; pass < header.passes; ++pass) {
        const bool last = pass + 1 == header.passes;
        for (int y = 0; png_uint_32(y) < header.height; ++y) {
            const bool kept = y < rows.keptRows;
            png_bytep row = kept ? rows.kept + rows.keptStride * size_t(y) : rows.scratch;
            png_read_row(png, row, nullptr);
            if (last && kept)
                std::memcpy(image.scanLine(y), row, keptBytes);
            if (last && y + 1 == rows.keptRows)
                return true;
        }
    }
    return true;
}

struct ReadStruct {
    ReadStruct() : png(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignore))
    {
        if (png)
            info = png_create_info_struct(png);
    }
    ~ReadStruct() { png_destroy_read_struct(&png, &info, nullptr); }
    ReadStruct(const ReadStruct &) = delete;
    ReadStruct &operator=(const ReadStruct &) = delete;

    png_structp png;
    png_infop info = nullptr;
};

} // namespace

namespace PngFile {

bool isPng(const QByteArray &data)
{
    return data.size() >= kSignatureBytes
        && png_sig_cmp(reinterpret_cast<png_const_bytep>(data.constData()), 0, kSignatureBytes) == 0;
}

std::optional<QImage> topLeft(const QByteArray &data, QSize keep, qint64 pixelLimit)
{
    ReadStruct read;
    if (!read.info || !isPng(data))
        return std::nullopt;
    Input input{reinterpret_cast<const png_byte *>(data.constData()), size_t(data.size()), 0};
    png_set_read_fn(read.png, &input, readInput);
    Header header;
    if (!readHeader(read.png, read.info, header))
        return std::nullopt;
    const bool interlaced = header.passes > 1;
    if (interlaced && qint64{header.width} * header.height >= pixelLimit)
        return std::nullopt;

    const int keptRows = int(std::min<png_uint_32>(header.height, png_uint_32(keep.height())));
    QImage image(int(std::min<png_uint_32>(header.width, png_uint_32(keep.width()))), keptRows,
                 QImage::Format_RGBA8888);
    // A picture read in one pass stops after the rows that show, each copied
    // as soon as it is read.
    std::vector<png_byte> kept(header.rowBytes * size_t(interlaced ? keptRows : 1));
    std::vector<png_byte> scratch(interlaced ? header.rowBytes : 0);
    const Rows rows{kept.data(), interlaced ? header.rowBytes : 0, scratch.data(), keptRows};
    if (image.isNull() || !readRows(read.png, header, rows, image))
        return std::nullopt;
    return image;
}

} // namespace PngFile

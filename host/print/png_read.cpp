// PNG files read as pictures for printing, through libpng. A file is outside
// input: the size it declares is checked against what its bytes can hold
// before anything is allocated, and rows are stored as they are decoded, so
// a file that claims more than it has costs no more than it has.
#include <png.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/print/dc_internal.h"

namespace host::print {

namespace {

// Deflate turns one byte into at most 1032 (a 258-byte match costs at least two
// bits); a picture whose rows need more than that many times the file is refused.
constexpr uint64_t kMostExpansion = 1032;
// Pictures of more than 256 mega-pixels are refused.
constexpr uint64_t kMostPixels = uint64_t(1) << 28;

size_t StrideOf(uint32_t width, WORD bits) { return (size_t(width) * bits + 31) / 32 * 4; }

struct Source {
    const uint8_t* data;
    size_t size;
    size_t at;
};

struct Failure {
    char message[200] = {};
};

void ReadBytes(png_structp png, png_bytep out, png_size_t n) {
    auto* s = static_cast<Source*>(png_get_io_ptr(png));
    if (n > s->size - s->at) png_error(png, "the file ends inside the picture");
    std::memcpy(out, s->data + s->at, n);
    s->at += n;
}

void OnError(png_structp png, png_const_charp message) {
    auto* f = static_cast<Failure*>(png_get_error_ptr(png));
    std::snprintf(f->message, sizeof f->message, "%s", message);
    png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

// A colour of sRGB over white at an opacity of 0-255, mixed as light mixes
// (in linear light, as libpng composes).
BYTE OverWhite(unsigned colour, unsigned alpha) {
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    auto encoded = [](double l) { return l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055; };
    const double a = alpha / 255.0;
    const double mixed = a * linear(colour / 255.0) + (1 - a);
    return BYTE(std::lround(encoded(mixed) * 255));
}

// The colour table of a palette picture; transparent entries show over white.
std::vector<RGBQUAD> PaletteOf(png_structp png, png_infop info) {
    png_colorp entries = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &entries, &count);
    png_bytep alpha = nullptr;
    int alphas = 0;
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_get_tRNS(png, info, &alpha, &alphas, nullptr);
    std::vector<RGBQUAD> out;
    for (int i = 0; i < count; ++i) {
        const unsigned a = i < alphas ? alpha[i] : 255;
        out.push_back(RGBQUAD{OverWhite(entries[i].blue, a), OverWhite(entries[i].green, a),
                              OverWhite(entries[i].red, a), 0});
    }
    return out;
}

// Packs 8-bit indices into the least depth that holds `colours` entries.
void PackIndices(Image* img, uint32_t width, uint32_t height, size_t colours) {
    const WORD least = colours <= 2 ? 1 : colours <= 16 ? 4 : 8;
    if (least == 8) return;
    const size_t stride = StrideOf(width, 8), packed = StrideOf(width, least);
    std::vector<BYTE> out(packed * height, 0);
    const unsigned perByte = 8 / least;
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x) {
            const BYTE v = img->bits[y * stride + x];
            out[y * packed + x / perByte] |= BYTE(v << ((perByte - 1 - x % perByte) * least));
        }
    img->bits = std::move(out);
    img->header.biBitCount = least;
}

// Decodes the picture; false with libpng's or our own reason in `failure`.
bool Decode(png_structp png, png_infop info, Source* src, Image* img, Failure* failure) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, src, ReadBytes);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, type = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &type, &interlace, nullptr, nullptr);
    // What the rows need as the file stores them (a filter byte each), against what the file can hold.
    const uint64_t channels = png_get_channels(png, info);
    const uint64_t stored = (uint64_t(width) * channels * uint64_t(depth) + 7) / 8 + 1;
    if (uint64_t(width) * height > kMostPixels || stored * height > kMostExpansion * src->size) {
        std::snprintf(failure->message, sizeof failure->message,
                      "the picture's size (%u x %u) is more than the file can hold", unsigned(width),
                      unsigned(height));
        return false;
    }
    const bool palette = type == PNG_COLOR_TYPE_PALETTE;
    const bool transparent = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    const bool alpha = !palette && ((type & PNG_COLOR_MASK_ALPHA) || transparent);
    const bool grey = !palette && !(type & PNG_COLOR_MASK_COLOR) && !alpha;
    // A file's own gamma is brought to the sRGB the device and its pictures assume.
    double gamma = 0;
    if (png_get_gAMA(png, info, &gamma)) png_set_gamma(png, PNG_DEFAULT_sRGB, gamma);
    png_set_scale_16(png);
    if (palette) {
        png_set_packing(png);
    } else {
        png_set_expand(png);  // grey of 1, 2 or 4 bits to 8; a transparent colour to alpha
        if (!grey) {
            png_set_gray_to_rgb(png);
            png_set_bgr(png);
        }
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const WORD bits = palette || grey ? 8 : alpha ? 32 : 24;
    const size_t stride = StrideOf(width, bits);
    if (png_get_rowbytes(png, info) > stride) png_error(png, "unexpected row size");
    img->header.biSize = sizeof(BITMAPINFOHEADER);
    img->header.biWidth = LONG(width);
    img->header.biHeight = -LONG(height);  // rows top-down
    img->header.biPlanes = 1;
    img->header.biBitCount = bits;
    img->header.biCompression = BI_RGB;
    if (passes > 1) {
        // Every pass touches every row: the whole picture is held from the start.
        img->bits.assign(stride * height, 0);
        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, img->bits.data() + y * stride, nullptr);
    } else {
        // Rows are kept as they are decoded, so that a file cut short costs what it
        // holds: the room for all of them is only reserved (address space, no pages
        // of memory until rows are written), so that it is not grown row by row to
        // twice the picture's size on the way.
        img->bits.reserve(stride * height);
        for (png_uint_32 y = 0; y < height; ++y) {
            img->bits.resize(img->bits.size() + stride, 0);
            png_read_row(png, img->bits.data() + y * stride, nullptr);
        }
    }
    png_read_end(png, nullptr);
    if (palette) {
        img->colours = PaletteOf(png, info);
        if (img->colours.empty()) png_error(png, "a palette picture without a palette");
        for (BYTE v : img->bits)
            if (v >= img->colours.size()) png_error(png, "a pixel names no colour of the palette");
        img->header.biClrUsed = DWORD(img->colours.size());
        PackIndices(img, width, height, img->colours.size());
    } else if (grey) {
        for (int g = 0; g < 256; ++g) img->colours.push_back(RGBQUAD{BYTE(g), BYTE(g), BYTE(g), 0});
    }
    return true;
}

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, Image* out, std::string* error) {
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        *error = "not a PNG picture";
        return false;
    }
    Failure failure;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(&png, &info, nullptr);
        *error = "not enough memory";
        return false;
    }
    Source src{data, size, 0};
    Image img;
    const bool ok = Decode(png, info, &src, &img, &failure);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        *error = failure.message[0] ? failure.message : "the picture cannot be read";
        return false;
    }
    *out = std::move(img);
    return true;
}

bool ReadPng(const std::string& path, Image* out, std::string* error) {
    std::vector<uint8_t> bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    bool read = f != nullptr;
    if (f) {
        uint8_t chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
        read = !std::ferror(f);
        std::fclose(f);
    }
    std::string why;
    if (!read) {
        why = std::strerror(errno);
    } else if (DecodePng(bytes.data(), bytes.size(), out, &why)) {
        return true;
    }
    *error = path + ": " + why;
    return false;
}

}  // namespace host::print

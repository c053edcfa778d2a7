#include "VKRLib_ImageDecoder.h"

#include "VKRLib_DecodeModule.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <new>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <jpeglib.h>
#include <jerror.h>
#include <tiffio.h>

namespace {

using Bytes = std::unique_ptr<std::uint8_t[]>;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// An empty display bitmap of the given size; null when it cannot be allocated.
std::unique_ptr<VKRLib_Bitmap> newBitmap(std::uint32_t width, std::uint32_t height) {
  auto bitmap = std::make_unique<VKRLib_Bitmap>();
  if (!bitmap->Allocate(width, height)) return nullptr;
  return bitmap;
}

// Writes stored rows of interleaved RGB into the planes of a display bitmap, turning
// or mirroring them by the EXIF orientation on the way, so no second full-size copy is
// ever made.
class OrientedPlaneWriter {
public:
  OrientedPlaneWriter(VKRLib_Bitmap& out, int orientation, std::uint32_t storedWidth,
                      std::uint32_t storedHeight)
      : m_out(out),
        m_orientation(orientation >= 1 && orientation <= 8 ? orientation : 1),
        m_w(storedWidth),
        m_h(storedHeight) {}

  void row(std::uint32_t y, const std::uint8_t* rgb) const {
    const std::int64_t w = m_w;
    const std::int64_t h = m_h;
    std::int64_t base = 0;
    std::int64_t step = 1;
    switch (m_orientation) {
      case 1:
        base = y * w;
        step = 1;
        break;
      case 2:
        base = y * w + w - 1;
        step = -1;
        break;
      case 3:
        base = (h - 1 - y) * w + w - 1;
        step = -1;
        break;
      case 4:
        base = (h - 1 - y) * w;
        step = 1;
        break;
      case 5:
        base = y;
        step = h;
        break;
      case 6:
        base = h - 1 - y;
        step = h;
        break;
      case 7:
        base = (w - 1) * h + h - 1 - y;
        step = -h;
        break;
      case 8:
        base = (w - 1) * h + y;
        step = -h;
        break;
    }
    std::uint8_t* r = m_out.plane(0);
    std::uint8_t* g = m_out.plane(1);
    std::uint8_t* b = m_out.plane(2);
    if (step == 1) {
      split(rgb, r + base, g + base, b + base, m_w);
      return;
    }
    std::int64_t index = base;
    for (std::uint32_t x = 0; x < m_w; ++x, rgb += 3, index += step) {
      r[index] = rgb[0];
      g[index] = rgb[1];
      b[index] = rgb[2];
    }
  }

private:
  static void split(const std::uint8_t* rgb, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b,
                    std::uint32_t count) {
    std::uint32_t x = 0;
#if defined(__x86_64__)
    // A full-size read splits every pixel of the photograph; sixteen at a time keeps
    // that well below the decoding itself.
    static const bool shuffles = __builtin_cpu_supports("ssse3");
    if (shuffles) x = splitSixteens(rgb, r, g, b, count);
#endif
    for (; x < count; ++x) {
      r[x] = rgb[3 * x];
      g[x] = rgb[3 * x + 1];
      b[x] = rgb[3 * x + 2];
    }
  }

#if defined(__x86_64__)
  // Splits the leading multiple of 16 pixels; answers how many it did.
  __attribute__((target("ssse3"))) static std::uint32_t splitSixteens(const std::uint8_t* rgb,
                                                                      std::uint8_t* r,
                                                                      std::uint8_t* g,
                                                                      std::uint8_t* b,
                                                                      std::uint32_t count) {
    constexpr char z = static_cast<char>(0x80);  // a lane the shuffle leaves 0
    const __m128i ra = _mm_setr_epi8(0, 3, 6, 9, 12, 15, z, z, z, z, z, z, z, z, z, z);
    const __m128i rb = _mm_setr_epi8(z, z, z, z, z, z, 2, 5, 8, 11, 14, z, z, z, z, z);
    const __m128i rc = _mm_setr_epi8(z, z, z, z, z, z, z, z, z, z, z, 1, 4, 7, 10, 13);
    const __m128i ga = _mm_setr_epi8(1, 4, 7, 10, 13, z, z, z, z, z, z, z, z, z, z, z);
    const __m128i gb = _mm_setr_epi8(z, z, z, z, z, 0, 3, 6, 9, 12, 15, z, z, z, z, z);
    const __m128i gc = _mm_setr_epi8(z, z, z, z, z, z, z, z, z, z, z, 2, 5, 8, 11, 14);
    const __m128i ba = _mm_setr_epi8(2, 5, 8, 11, 14, z, z, z, z, z, z, z, z, z, z, z);
    const __m128i bb = _mm_setr_epi8(z, z, z, z, z, 1, 4, 7, 10, 13, z, z, z, z, z, z);
    const __m128i bc = _mm_setr_epi8(z, z, z, z, z, z, z, z, z, z, 0, 3, 6, 9, 12, 15);
    std::uint32_t x = 0;
    for (; x + 16 <= count; x += 16, rgb += 48) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb));
      const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb + 16));
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb + 32));
      const __m128i red = _mm_or_si128(
          _mm_or_si128(_mm_shuffle_epi8(a, ra), _mm_shuffle_epi8(m, rb)), _mm_shuffle_epi8(c, rc));
      const __m128i green = _mm_or_si128(
          _mm_or_si128(_mm_shuffle_epi8(a, ga), _mm_shuffle_epi8(m, gb)), _mm_shuffle_epi8(c, gc));
      const __m128i blue = _mm_or_si128(
          _mm_or_si128(_mm_shuffle_epi8(a, ba), _mm_shuffle_epi8(m, bb)), _mm_shuffle_epi8(c, bc));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(r + x), red);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(g + x), green);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(b + x), blue);
    }
    return x;
  }
#endif

  VKRLib_Bitmap& m_out;
  int m_orientation;
  std::uint32_t m_w;
  std::uint32_t m_h;
};

// Separable resampling of interleaved RGB with a triangle filter whose support widens
// with the reduction, so a reduction averages every source pixel it covers (no
// aliasing) and an enlargement interpolates linearly. Source rows are taken one at a
// time as the decoder gives them: each is added into the few target rows whose support
// covers it, and a target row is made and handed on as soon as its last source row is
// in. So a fitted read never holds the source picture, only one float row per target
// row under way (two or three for a reduction).
class StreamingResampler {
public:
  StreamingResampler(std::uint32_t sw, std::uint32_t sh, std::uint32_t dw, std::uint32_t dh)
      : m_sw(sw), m_sh(sh), m_dw(dw), m_dh(dh) {}

  bool start() {
    try {
      m_across = taps(m_sw, m_dw);
      m_down = taps(m_sh, m_dh);
      m_row.resize(static_cast<std::size_t>(m_dw) * 3);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  // Source row y (rows come in order, top to bottom); every target row it completes
  // goes to out(targetY, rgb).
  template <typename Out>
  bool push(std::uint32_t y, const std::uint8_t* in, Out&& out) {
    const std::size_t sourceRow = static_cast<std::size_t>(m_sw) * 3;
    try {
      while (m_next < m_dh && m_down[m_next].first <= y) {
        std::vector<float> column;
        if (!m_spare.empty()) {
          column = std::move(m_spare.back());
          m_spare.pop_back();
        }
        column.assign(sourceRow, 0.0f);
        m_active.push_back({m_next++, std::move(column)});
      }
    } catch (const std::bad_alloc&) {
      return false;
    }
    for (Active& a : m_active) {
      const Taps& t = m_down[a.target];
      if (y < t.first || y - t.first >= t.weights.size()) continue;
      const float weight = t.weights[y - t.first];
      float* column = a.column.data();
      for (std::size_t i = 0; i < sourceRow; ++i) column[i] += weight * in[i];
    }
    while (!m_active.empty()) {
      const Taps& t = m_down[m_active.front().target];
      if (y + 1 < t.first + t.weights.size()) break;
      emitFront(out);
    }
    return true;
  }

  // Hands on what is left once every source row is in (nothing, for a whole picture).
  template <typename Out>
  bool finish(Out&& out) {
    while (!m_active.empty()) emitFront(out);
    return m_next == m_dh;
  }

private:
  struct Taps {
    std::size_t first = 0;
    std::vector<float> weights;
  };
  struct Active {
    std::uint32_t target = 0;
    std::vector<float> column;
  };

  template <typename Out>
  void emitFront(Out& out) {
    Active& a = m_active.front();
    const float* column = a.column.data();
    for (std::uint32_t x = 0; x < m_dw; ++x) {
      const Taps& h = m_across[x];
      float sum[3] = {0, 0, 0};
      for (std::size_t k = 0; k < h.weights.size(); ++k) {
        const float* p = column + (h.first + k) * 3;
        sum[0] += h.weights[k] * p[0];
        sum[1] += h.weights[k] * p[1];
        sum[2] += h.weights[k] * p[2];
      }
      for (int c = 0; c < 3; ++c)
        m_row[x * 3 + c] = static_cast<std::uint8_t>(std::clamp(std::lround(sum[c]), 0L, 255L));
    }
    out(a.target, m_row.data());
    m_spare.push_back(std::move(a.column));
    m_active.pop_front();
  }

  static std::vector<Taps> taps(std::uint32_t source, std::uint32_t target) {
    const double scale = static_cast<double>(target) / source;
    const double support = scale < 1.0 ? 1.0 / scale : 1.0;
    std::vector<Taps> result(target);
    for (std::uint32_t i = 0; i < target; ++i) {
      const double centre = (i + 0.5) / scale;
      const auto lo = static_cast<std::int64_t>(std::max(0.0, std::floor(centre - support)));
      const auto hi =
          static_cast<std::int64_t>(std::min<double>(source - 1, std::ceil(centre + support)));
      Taps& t = result[i];
      t.first = static_cast<std::size_t>(lo);
      double total = 0.0;
      for (std::int64_t j = lo; j <= hi; ++j) {
        const double weight = std::max(0.0, 1.0 - std::fabs((j + 0.5 - centre) / support));
        t.weights.push_back(static_cast<float>(weight));
        total += weight;
      }
      if (total <= 0.0) {
        // Cannot happen for a centre inside the source; take the nearest pixel.
        t.first = static_cast<std::size_t>(
            std::clamp<std::int64_t>(static_cast<std::int64_t>(centre), 0, source - 1));
        t.weights.assign(1, 1.0f);
        continue;
      }
      for (float& weight : t.weights) weight = static_cast<float>(weight / total);
    }
    return result;
  }

  std::uint32_t m_sw;
  std::uint32_t m_sh;
  std::uint32_t m_dw;
  std::uint32_t m_dh;
  std::vector<Taps> m_across;
  std::vector<Taps> m_down;
  std::deque<Active> m_active;
  std::vector<std::vector<float>> m_spare;
  std::vector<std::uint8_t> m_row;
  std::uint32_t m_next = 0;
};

// Takes a decoder's stored rows (interleaved RGB, top to bottom as stored). When the
// decoded size is the asked one, each row goes straight into the display planes;
// otherwise each row goes through the resampler, whose finished rows go into the planes.
class RowCollector {
public:
  RowCollector(int orientation, std::uint32_t width, std::uint32_t height,
               std::uint32_t storedWidth, std::uint32_t storedHeight)
      : m_orientation(orientation),
        m_width(width),
        m_height(height),
        m_sw(storedWidth),
        m_sh(storedHeight) {
    const bool turned = VKRLib_IsQuarterTurn(orientation);
    m_tw = turned ? height : width;
    m_th = turned ? width : height;
    m_direct = m_tw == m_sw && m_th == m_sh;
  }

  bool start() {
    // A fitted size beyond the largest picture (a box far larger than the photograph)
    // is refused like a stated size beyond it.
    if (static_cast<std::uint64_t>(m_width) * m_height > kMaxImagePixels) return false;
    m_bitmap = newBitmap(m_width, m_height);
    if (!m_bitmap) return false;
    if (m_direct) {
      m_writer = std::make_unique<OrientedPlaneWriter>(*m_bitmap, m_orientation, m_sw, m_sh);
      return true;
    }
    m_writer = std::make_unique<OrientedPlaneWriter>(*m_bitmap, m_orientation, m_tw, m_th);
    m_resampler = std::make_unique<StreamingResampler>(m_sw, m_sh, m_tw, m_th);
    return m_resampler->start();
  }

  // False when the resampler runs out of memory; the read then fails.
  bool row(std::uint32_t y, const std::uint8_t* rgb) {
    if (m_direct) {
      m_writer->row(y, rgb);
      return true;
    }
    return m_resampler->push(
        y, rgb, [this](std::uint32_t ty, const std::uint8_t* out) { m_writer->row(ty, out); });
  }

  std::unique_ptr<VKRLib_Bitmap> finish() {
    if (!m_direct && !m_resampler->finish([this](std::uint32_t ty, const std::uint8_t* out) {
          m_writer->row(ty, out);
        }))
      return nullptr;
    return std::move(m_bitmap);
  }

private:
  int m_orientation;
  std::uint32_t m_width;
  std::uint32_t m_height;
  std::uint32_t m_sw;
  std::uint32_t m_sh;
  std::uint32_t m_tw = 0;
  std::uint32_t m_th = 0;
  bool m_direct = false;
  std::unique_ptr<VKRLib_Bitmap> m_bitmap;
  std::unique_ptr<OrientedPlaneWriter> m_writer;
  std::unique_ptr<StreamingResampler> m_resampler;
};

bool withinCap(std::uint64_t width, std::uint64_t height) {
  return width > 0 && height > 0 && width * height <= kMaxImagePixels;
}

// ---- JPEG ----

// Warnings that mean the picture's data is damaged (cut short, corrupt entropy-coded
// data): the pixels would be partly invented, so the read fails. Other warnings
// (an unknown JFIF version, extra bytes between markers) leave the pixels intact.
bool isDamageWarning(int code) {
  switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
      return true;
    default:
      return false;
  }
}

struct JpegErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

[[noreturn]] void jpegErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

void jpegEmitMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && isDamageWarning(cinfo->err->msg_code))
    std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

void jpegOutputMessage(j_common_ptr) {}

// Each libjpeg call runs under its own recovery point. A failure inside the library
// jumps back here; the frames it leaves are libjpeg's and the call's own lambda, which
// holds nothing that needs destroying.
template <typename Call>
bool jpegGuarded(JpegErrorManager& err, Call call) {
  if (setjmp(err.jump)) return false;
  call();
  return true;
}

// The file source of a decode. libjpeg takes its fast Huffman path for an MCU only while its
// input buffer holds 512 bytes for each block of the MCU; the stdio source's 4 KiB buffer
// falls below that for most of every refill, so a 24-megapixel photograph was decoded mostly
// by the slow path. A larger buffer keeps the fast path for nearly every MCU.
constexpr std::size_t kJpegInputBufferBytes = 256 * 1024;

struct JpegFileSource {
  jpeg_source_mgr pub{};
  std::FILE* file = nullptr;
  std::vector<JOCTET> buffer;
  bool startOfFile = true;
};

void jpegSourceInit(j_decompress_ptr cinfo) {
  reinterpret_cast<JpegFileSource*>(cinfo->src)->startOfFile = true;
}

// As the stdio source does: an empty file is an error, an early end a warning (taken as
// damage) followed by an inserted end-of-image marker.
boolean jpegSourceFill(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<JpegFileSource*>(cinfo->src);
  std::size_t got = std::fread(src->buffer.data(), 1, src->buffer.size(), src->file);
  if (got == 0) {
    if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->buffer[0] = 0xFF;
    src->buffer[1] = JPEG_EOI;
    got = 2;
  }
  src->pub.next_input_byte = src->buffer.data();
  src->pub.bytes_in_buffer = got;
  src->startOfFile = false;
  return TRUE;
}

void jpegSourceSkip(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr* src = cinfo->src;
  if (count <= 0) return;
  while (count > static_cast<long>(src->bytes_in_buffer)) {
    count -= static_cast<long>(src->bytes_in_buffer);
    src->fill_input_buffer(cinfo);
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= static_cast<std::size_t>(count);
}

void jpegSourceTerm(j_decompress_ptr) {}

class JpegDecoder : public VKRLib_ImageDecoder {
public:
  explicit JpegDecoder(File file) : m_file(std::move(file)) {
    m_info.err = jpeg_std_error(&m_err.pub);
    m_err.pub.error_exit = jpegErrorExit;
    m_err.pub.emit_message = jpegEmitMessage;
    m_err.pub.output_message = jpegOutputMessage;
  }

  ~JpegDecoder() override {
    if (m_created) jpeg_destroy_decompress(&m_info);
  }

  bool readHeader() {
    jpeg_decompress_struct* info = &m_info;
    JpegFileSource* source = &m_source;
    try {
      m_source.buffer.resize(kJpegInputBufferBytes);
    } catch (const std::bad_alloc&) {
      return false;
    }
    m_source.file = m_file.get();
    m_source.pub.init_source = jpegSourceInit;
    m_source.pub.fill_input_buffer = jpegSourceFill;
    m_source.pub.skip_input_data = jpegSourceSkip;
    m_source.pub.resync_to_restart = jpeg_resync_to_restart;
    m_source.pub.term_source = jpegSourceTerm;
    bool created = false;
    int header = JPEG_SUSPENDED;
    const bool ok = jpegGuarded(m_err, [&] {
      jpeg_create_decompress(info);
      created = true;
      info->mem->max_memory_to_use = static_cast<long>(kMaxDecoderMemoryBytes);
      info->src = &source->pub;
      header = jpeg_read_header(info, TRUE);
    });
    m_created = created;
    if (!ok || header != JPEG_HEADER_OK || !withinCap(m_info.image_width, m_info.image_height))
      return false;
    m_width = m_info.image_width;
    m_height = m_info.image_height;
    return true;
  }

  std::unique_ptr<VKRLib_Bitmap> Decode(int orientation, std::uint32_t width,
                                        std::uint32_t height) override {
    if (m_used || width == 0 || height == 0) return nullptr;
    m_used = true;
    const bool turned = VKRLib_IsQuarterTurn(orientation);
    const std::uint32_t tw = turned ? height : width;
    const std::uint32_t th = turned ? width : height;
    jpeg_decompress_struct* info = &m_info;
    const bool cmyk = m_info.jpeg_color_space == JCS_CMYK || m_info.jpeg_color_space == JCS_YCCK;
    m_info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;

    // The smallest DCT scale n/8 whose output is not smaller than the target.
    unsigned scale = 8;
    for (unsigned n = 1; n < 8; ++n) {
      bool fits = false;
      if (!jpegGuarded(m_err, [&] {
            info->scale_num = n;
            info->scale_denom = 8;
            jpeg_calc_output_dimensions(info);
            fits = info->output_width >= tw && info->output_height >= th;
          }))
        return nullptr;
      if (fits) {
        scale = n;
        break;
      }
    }
    if (!jpegGuarded(m_err, [&] {
          info->scale_num = scale;
          info->scale_denom = 8;
          jpeg_start_decompress(info);
        }))
      return nullptr;
    const std::uint32_t ow = m_info.output_width;
    const std::uint32_t oh = m_info.output_height;
    const int components = m_info.output_components;
    RowCollector collector(orientation, width, height, ow, oh);
    std::vector<std::uint8_t> band;
    std::vector<std::uint8_t> rgbRow;
    std::vector<JSAMPROW> rows;
    const int bandRows = std::max(1, m_info.rec_outbuf_height);
    try {
      band.resize(static_cast<std::size_t>(ow) * components * bandRows);
      rgbRow.resize(static_cast<std::size_t>(ow) * 3);
      rows.resize(bandRows);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    if (!collector.start()) return nullptr;
    for (int i = 0; i < bandRows; ++i)
      rows[i] = band.data() + static_cast<std::size_t>(i) * ow * components;

    JSAMPARRAY rowArray = rows.data();
    while (m_info.output_scanline < oh) {
      const std::uint32_t first = m_info.output_scanline;
      JDIMENSION got = 0;
      if (!jpegGuarded(m_err, [&] { got = jpeg_read_scanlines(info, rowArray, bandRows); }) ||
          got == 0)
        return nullptr;
      for (JDIMENSION i = 0; i < got; ++i) {
        const std::uint8_t* rgb = rows[i];
        if (cmyk) {
          cmykToRgb(rows[i], rgbRow.data(), ow);
          rgb = rgbRow.data();
        }
        if (!collector.row(first + i, rgb)) return nullptr;
      }
    }
    // The rest of the file after the last row (its end-of-image marker) is not read:
    // every pixel is there.
    jpegGuarded(m_err, [&] { jpeg_abort_decompress(info); });
    return collector.finish();
  }

private:
  // Photo editors write CMYK JPEGs with inverted components.
  static void cmykToRgb(const std::uint8_t* cmyk, std::uint8_t* rgb, std::uint32_t count) {
    for (std::uint32_t x = 0; x < count; ++x, cmyk += 4, rgb += 3) {
      const unsigned k = cmyk[3];
      rgb[0] = static_cast<std::uint8_t>(cmyk[0] * k / 255);
      rgb[1] = static_cast<std::uint8_t>(cmyk[1] * k / 255);
      rgb[2] = static_cast<std::uint8_t>(cmyk[2] * k / 255);
    }
  }

  File m_file;
  JpegFileSource m_source;
  jpeg_decompress_struct m_info{};
  JpegErrorManager m_err{};
  bool m_created = false;
  bool m_used = false;
};

// ---- TIFF ----

int tiffError(TIFF*, void* user, const char*, const char*, va_list) {
  *static_cast<bool*>(user) = true;
  return 1;  // handled: nothing is printed
}

int tiffWarning(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}

struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

// The file under a TIFF handle, opened once for both the format check and the decode.
// libtiff decodes a strip straight from a mapping of the file; every page of it the
// decoder passes stays resident, so a photograph stored as one strip would bring in the
// whole file. dropResidentPages() gives those pages back to the page cache: the mapping
// is read-only and shared, so a page still needed is read in again, unchanged.
class TiffFile {
public:
  explicit TiffFile(File file) : m_file(std::move(file)), m_fd(fileno(m_file.get())) {}

  thandle_t handle() { return static_cast<thandle_t>(this); }

  void dropResidentPages() const {
    if (m_base) madvise(m_base, m_size, MADV_DONTNEED);
  }

  static tmsize_t read(thandle_t h, void* buffer, tmsize_t size) {
    auto* bytes = static_cast<char*>(buffer);
    tmsize_t done = 0;
    while (done < size) {
      const ssize_t got =
          ::read(self(h)->m_fd, bytes + done, static_cast<std::size_t>(size - done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += got;
    }
    return done;
  }
  static tmsize_t write(thandle_t, void*, tmsize_t) { return -1; }
  static toff_t seek(thandle_t h, toff_t offset, int whence) {
    return static_cast<toff_t>(lseek(self(h)->m_fd, static_cast<off_t>(offset), whence));
  }
  static int close(thandle_t) { return 0; }  // the File closes it
  static toff_t size(thandle_t h) {
    struct stat info {};
    return fstat(self(h)->m_fd, &info) == 0 ? static_cast<toff_t>(info.st_size) : 0;
  }
  static int map(thandle_t h, void** base, toff_t* size) {
    TiffFile* file = self(h);
    const toff_t bytes = TiffFile::size(h);
    if (bytes == 0 || bytes > std::numeric_limits<std::size_t>::max()) return 0;
    void* mapped = mmap(nullptr, bytes, PROT_READ, MAP_SHARED, file->m_fd, 0);
    if (mapped == MAP_FAILED) return 0;
    file->m_base = mapped;
    file->m_size = bytes;
    *base = mapped;
    *size = bytes;
    return 1;
  }
  static void unmap(thandle_t h, void* base, toff_t size) {
    munmap(base, size);
    self(h)->m_base = nullptr;
  }

private:
  static TiffFile* self(thandle_t h) { return static_cast<TiffFile*>(h); }

  File m_file;
  int m_fd;
  void* m_base = nullptr;
  std::size_t m_size = 0;
};

// Decoded bytes of a row-by-row read between two drops of the file's resident pages;
// compressed data of a photograph is rarely larger than its decoded rows.
constexpr std::size_t kTiffResidentBytes = 4 * 1024 * 1024;

class TiffDecoder : public VKRLib_ImageDecoder {
public:
  ~TiffDecoder() override {
    if (m_begun) TIFFRGBAImageEnd(&m_image);
  }

  bool open(const std::string& path, File file) {
    if (lseek(fileno(file.get()), 0, SEEK_SET) != 0) return false;
    m_file = std::make_unique<TiffFile>(std::move(file));
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return false;
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffError, &m_failed);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffWarning, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kMaxDecoderMemoryBytes));
    m_tiff.reset(TIFFClientOpenExt(path.c_str(), "r", m_file->handle(), TiffFile::read,
                                   TiffFile::write, TiffFile::seek, TiffFile::close, TiffFile::size,
                                   TiffFile::map, TiffFile::unmap, options));
    TIFFOpenOptionsFree(options);
    if (!m_tiff || m_failed) return false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (!TIFFGetField(m_tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(m_tiff.get(), TIFFTAG_IMAGELENGTH, &height) || !withinCap(width, height))
      return false;
    char message[1024] = {};
    if (!TIFFRGBAImageOK(m_tiff.get(), message)) return false;
    if (!TIFFRGBAImageBegin(&m_image, m_tiff.get(), 1, message)) return false;
    m_begun = true;
    // Rows come in the order they are stored; the orientation is applied afterwards,
    // the same way for every format.
    m_image.req_orientation = m_image.orientation;
    m_width = width;
    m_height = height;
    m_byRows = readsByRows();
    return !m_failed;
  }

  std::unique_ptr<VKRLib_Bitmap> Decode(int orientation, std::uint32_t width,
                                        std::uint32_t height) override {
    if (!m_begun || m_used || width == 0 || height == 0) return nullptr;
    m_used = true;
    if (m_byRows) return decodeByRows(orientation, width, height);
    // Each band ends on a strip or tile boundary: a band that ends inside a compressed
    // strip makes the next one decode that strip again from its start, so a photograph
    // stored as one strip would be decoded once per band.
    constexpr std::uint32_t kBandRows = 64;
    std::uint32_t unit = 0;
    if (TIFFIsTiled(m_tiff.get()))
      TIFFGetField(m_tiff.get(), TIFFTAG_TILELENGTH, &unit);
    else
      TIFFGetFieldDefaulted(m_tiff.get(), TIFFTAG_ROWSPERSTRIP, &unit);
    if (unit == 0 || unit > m_height) unit = m_height;
    const std::uint32_t bandRows =
        std::min<std::uint64_t>(m_height, (std::uint64_t(kBandRows) + unit - 1) / unit * unit);
    RowCollector collector(orientation, width, height, m_width, m_height);
    std::vector<std::uint32_t> band;
    std::vector<std::uint8_t> rgbRow;
    try {
      band.resize(static_cast<std::size_t>(m_width) * bandRows);
      rgbRow.resize(static_cast<std::size_t>(m_width) * 3);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    if (!collector.start()) return nullptr;
    for (std::uint32_t first = 0; first < m_height; first += bandRows) {
      const std::uint32_t rows = std::min(bandRows, m_height - first);
      m_image.row_offset = static_cast<int>(first);
      m_image.col_offset = 0;
      if (!TIFFRGBAImageGet(&m_image, band.data(), m_width, rows) || m_failed) return nullptr;
      m_file->dropResidentPages();
      for (std::uint32_t i = 0; i < rows; ++i) {
        const std::uint32_t* abgr = band.data() + static_cast<std::size_t>(i) * m_width;
        std::uint8_t* rgb = rgbRow.data();
        for (std::uint32_t x = 0; x < m_width; ++x) {
          rgb[x * 3] = static_cast<std::uint8_t>(TIFFGetR(abgr[x]));
          rgb[x * 3 + 1] = static_cast<std::uint8_t>(TIFFGetG(abgr[x]));
          rgb[x * 3 + 2] = static_cast<std::uint8_t>(TIFFGetB(abgr[x]));
        }
        if (!collector.row(first + i, rgb)) return nullptr;
      }
    }
    return collector.finish();
  }

private:
  // Layouts read scanline by scanline instead of through the RGBA reader, which holds a
  // whole strip as 32-bit pixels (and the strip's decoded bytes besides): for a
  // photograph written as one strip that is the whole picture twice over. These are the
  // strip layouts with one plane of 8- or 16-bit unsigned RGB or grey samples and no
  // alpha, in a compression that decodes sequentially. The RGBA reader's own tables turn
  // the samples into display values, so both ways give the same pixels. Palette, YCbCr
  // (JPEG in TIFF among them), CIE Lab, separate planes and tiles stay with the RGBA
  // reader, whose band is then bounded by a tile or by strips of the writer's choosing.
  bool readsByRows() const {
    TIFF* tiff = m_tiff.get();
    if (TIFFIsTiled(tiff) || !m_image.isContig || m_image.alpha != 0) return false;
    std::uint16_t photometric = 0;
    std::uint16_t format = SAMPLEFORMAT_UINT;
    std::uint16_t compression = COMPRESSION_NONE;
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) ||
        photometric != m_image.photometric)
      return false;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    if (format != SAMPLEFORMAT_UINT) return false;
    switch (compression) {
      case COMPRESSION_NONE:
      case COMPRESSION_LZW:
      case COMPRESSION_ADOBE_DEFLATE:
      case COMPRESSION_DEFLATE:
      case COMPRESSION_PACKBITS:
        break;
      default:
        return false;
    }
    const unsigned bits = m_image.bitspersample;
    if (bits != 8 && bits != 16) return false;
    switch (photometric) {
      case PHOTOMETRIC_RGB:
        return m_image.samplesperpixel >= 3 && (bits == 8 || m_image.Bitdepth16To8);
      case PHOTOMETRIC_MINISBLACK:
      case PHOTOMETRIC_MINISWHITE:
        return m_image.samplesperpixel >= 1 && m_image.BWmap;
      default:
        return false;
    }
  }

  std::unique_ptr<VKRLib_Bitmap> decodeByRows(int orientation, std::uint32_t width,
                                              std::uint32_t height) {
    TIFF* tiff = m_tiff.get();
    const tmsize_t lineBytes = TIFFScanlineSize(tiff);
    const std::size_t samples = m_image.samplesperpixel;
    const bool wide = m_image.bitspersample == 16;
    if (lineBytes <= 0 ||
        static_cast<std::uint64_t>(lineBytes) < std::uint64_t(m_width) * samples * (wide ? 2 : 1))
      return nullptr;
    RowCollector collector(orientation, width, height, m_width, m_height);
    std::vector<std::uint8_t> line;
    std::vector<std::uint8_t> rgbRow;
    try {
      line.resize(static_cast<std::size_t>(lineBytes));
      rgbRow.resize(static_cast<std::size_t>(m_width) * 3);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    if (!collector.start()) return nullptr;
    const bool grey = m_image.photometric != PHOTOMETRIC_RGB;
    std::size_t sinceDrop = 0;
    for (std::uint32_t y = 0; y < m_height; ++y) {
      if (TIFFReadScanline(tiff, line.data(), y, 0) < 0 || m_failed) return nullptr;
      std::uint8_t* rgb = rgbRow.data();
      const std::uint8_t* bytes = line.data();
      const auto* words = reinterpret_cast<const std::uint16_t*>(line.data());
      if (grey) {
        // 16-bit grey goes through the 8-bit map by its high byte, as the RGBA reader does.
        for (std::uint32_t x = 0; x < m_width; ++x) {
          const std::size_t at = x * samples;
          const std::uint32_t pixel = m_image.BWmap[wide ? words[at] >> 8 : bytes[at]][0];
          rgb[x * 3] = static_cast<std::uint8_t>(TIFFGetR(pixel));
          rgb[x * 3 + 1] = static_cast<std::uint8_t>(TIFFGetG(pixel));
          rgb[x * 3 + 2] = static_cast<std::uint8_t>(TIFFGetB(pixel));
        }
      } else if (wide) {
        const std::uint8_t* to8 = m_image.Bitdepth16To8;
        for (std::uint32_t x = 0; x < m_width; ++x)
          for (std::size_t c = 0; c < 3; ++c) rgb[x * 3 + c] = to8[words[x * samples + c]];
      } else if (samples == 3) {
        rgb = line.data();
      } else {
        for (std::uint32_t x = 0; x < m_width; ++x)
          for (std::size_t c = 0; c < 3; ++c) rgb[x * 3 + c] = bytes[x * samples + c];
      }
      if (!collector.row(y, rgb)) return nullptr;
      sinceDrop += static_cast<std::size_t>(lineBytes);
      if (sinceDrop >= kTiffResidentBytes) {
        m_file->dropResidentPages();
        sinceDrop = 0;
      }
    }
    return collector.finish();
  }

  std::unique_ptr<TiffFile> m_file;  // outlives the handle reading it
  std::unique_ptr<TIFF, TiffCloser> m_tiff;
  TIFFRGBAImage m_image{};
  bool m_begun = false;
  bool m_failed = false;
  bool m_used = false;
  bool m_byRows = false;
};

}  // namespace

// The module's one entry (VKRLib_DecodeModule.h); everything else of the module stays inside it.
extern "C" __attribute__((visibility("default"))) VKRLib_ImageDecoder* velmora_decode_open(
    const char* utf8Path, std::FILE* opened) noexcept {
  File file(opened);
  if (!file) return nullptr;
  try {
    unsigned char head[4] = {};
    if (std::fread(head, 1, sizeof head, file.get()) != sizeof head ||
        std::fseek(file.get(), 0, SEEK_SET) != 0)
      return nullptr;
    if (head[0] == 0xFF && head[1] == 0xD8) {
      auto decoder = std::make_unique<JpegDecoder>(std::move(file));
      if (!decoder->readHeader()) return nullptr;
      return decoder.release();
    }
    const bool motorola = head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == 42;
    const bool intel = head[0] == 'I' && head[1] == 'I' && head[2] == 42 && head[3] == 0;
    if (motorola || intel) {
      auto decoder = std::make_unique<TiffDecoder>();
      if (!decoder->open(utf8Path, std::move(file))) return nullptr;
      return decoder.release();
    }
  } catch (const std::bad_alloc&) {
  }
  return nullptr;
}

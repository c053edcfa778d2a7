// Draws the suite's pictures into the folder named on the command line:
//   vkr_picturegen <folder>
// the program icons (Velmora.png, Velflash.png, Velupdate.png), the splash picture
// (VelmoraSplash.png) and the pictures of the computer and of the three meter families in the
// progress sheets (TransferPC.tif, TransferExp.tif, TransferExpQ314.tif, TransferExpQ905.tif),
// and Velflash's picture for no meter (TransferExpNone.tif).
// Everything is drawn here from shapes, so the pictures are ours and need no image files in
// the source tree. Runs at build time on Qt's offscreen platform.
#include "platform/AtomicFile.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace {

// Sizes are in pixels. The square ones serve both as the image's edge and as the scale s handed to
// the drawing functions, so a shape fills its picture at either size.
constexpr int kIconSize = 256;
constexpr int kTransferPictureSize = 128;
constexpr int kSplashWidth = 480;
constexpr int kSplashHeight = 280;

const QColor kInk(0x24, 0x2a, 0x33);
const QColor kBody(0x3b, 0x46, 0x55);
const QColor kDome(0xf4, 0xf1, 0xe8);
const QColor kVelmoraAccent(0xf0, 0x9a, 0x1e);
const QColor kVelflashAccent(0xe0, 0x4f, 0x3c);
const QColor kVelupdateAccent(0x2f, 0x9e, 0x6b);
const QColor kScreen(0x9c, 0xc9, 0xe8);

// A hand-held meter seen from the front in the square of side s: body, white dome on top,
// display with an exposure curve in the accent colour.
void drawMeter(QPainter& p, qreal s, const QColor& body, const QColor& accent) {
  // Every length is a fraction of s, so one drawing serves the 256 pixel icon and the 128 pixel
  // progress picture: this outline is 5.12 pixels wide in the first and 2.56 in the second.
  p.setPen(QPen(kInk, s * 0.02));
  p.setBrush(body);
  p.drawRoundedRect(QRectF(s * 0.28, s * 0.22, s * 0.44, s * 0.72), s * 0.08, s * 0.08);
  p.setBrush(kDome);
  // Qt counts angles in sixteenths of a degree, counterclockwise from three o'clock, so this is
  // the upper half of the circle. The circle spans 0.06 to 0.38 of s, which puts the chord's flat
  // side at 0.22, exactly on the body's top edge.
  p.drawChord(QRectF(s * 0.34, s * 0.06, s * 0.32, s * 0.32), 0, 180 * 16);
  p.setBrush(QColor(0xe8, 0xee, 0xe4));
  const QRectF display(s * 0.34, s * 0.32, s * 0.32, s * 0.24);
  p.drawRoundedRect(display, s * 0.02, s * 0.02);
  QPainterPath curve;
  // Both control points lie level with their end points, so the curve leaves and arrives
  // horizontally and gets the toe and shoulder of an exposure curve.
  curve.moveTo(display.left() + s * 0.02, display.bottom() - s * 0.03);
  curve.cubicTo(display.left() + s * 0.12, display.bottom() - s * 0.03, display.right() - s * 0.12,
                display.top() + s * 0.03, display.right() - s * 0.02, display.top() + s * 0.03);
  // drawPath also fills with the current brush; without this the area under the open curve would
  // be painted in the display's colour.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(accent, s * 0.025, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(curve);
  p.setPen(QPen(kInk, s * 0.015));
  p.setBrush(accent);
  p.drawEllipse(QPointF(s * 0.5, s * 0.72), s * 0.07, s * 0.07);
  p.setBrush(QColor(0x8b, 0x95, 0xa3));
  p.drawRoundedRect(QRectF(s * 0.36, s * 0.83, s * 0.28, s * 0.04), s * 0.02, s * 0.02);
}

void drawVelmoraIcon(QPainter& p, qreal s) {
  drawMeter(p, s, kBody, kVelmoraAccent);
}

// The meter with a lightning bolt beside it: new firmware going in.
void drawVelflashIcon(QPainter& p, qreal s) {
  // Shrinking the meter towards the top left corner makes room for the bolt: the body's right edge
  // moves from 0.72 to 0.648 of s, and the bolt starts at 0.70.
  drawMeter(p, s * 0.9, kBody, kVelflashAccent);
  QPainterPath bolt;
  bolt.moveTo(s * 0.86, s * 0.30);
  bolt.lineTo(s * 0.70, s * 0.60);
  bolt.lineTo(s * 0.80, s * 0.60);
  bolt.lineTo(s * 0.72, s * 0.90);
  bolt.lineTo(s * 0.96, s * 0.52);
  bolt.lineTo(s * 0.85, s * 0.52);
  bolt.closeSubpath();
  p.setPen(QPen(kInk, s * 0.015));
  p.setBrush(kVelflashAccent);
  p.drawPath(bolt);
}

// The meter inside a circling arrow: a new release replacing the old.
void drawVelupdateIcon(QPainter& p, qreal s) {
  p.setPen(QPen(kVelupdateAccent, s * 0.06, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  const QRectF ring(s * 0.06, s * 0.06, s * 0.88, s * 0.88);
  // The arc starts at 100 degrees and sweeps 300 counterclockwise to 40, leaving a 60 degree gap
  // at the upper right. The arrow head sits on the 100 degree end, at about (0.42, 0.07) of s, and
  // points into the gap.
  p.drawArc(ring, 100 * 16, 300 * 16);
  QPainterPath head;
  head.moveTo(s * 0.40, s * 0.00);
  head.lineTo(s * 0.56, s * 0.07);
  head.lineTo(s * 0.40, s * 0.15);
  head.closeSubpath();
  // The ring's wide pen would otherwise thicken the arrow head.
  p.setPen(Qt::NoPen);
  p.setBrush(kVelupdateAccent);
  p.drawPath(head);
  // drawMeter places its shapes from the origin, so the origin is moved: 0.2 of s on either side
  // of a 0.6 meter centres it in the ring.
  p.save();
  p.translate(s * 0.2, s * 0.2);
  drawMeter(p, s * 0.6, kBody, kVelupdateAccent);
  p.restore();
}

// No meter: a pale ghost of the meter with a dashed outline, over the cable end that waits
// for it.
void drawNoMeter(QPainter& p, qreal s) {
  const QColor outline(0x8b, 0x95, 0xa3);
  QPen dashed(outline, s * 0.02, Qt::DashLine, Qt::RoundCap);
  // Dash lengths count in pen widths, not pixels: with a pen of 0.02 s, the dashes are 0.06 s long
  // and the gaps 0.05 s.
  dashed.setDashPattern({3, 2.5});
  p.setPen(dashed);
  p.setBrush(QColor(0xe6, 0xe9, 0xee));
  // The body ends at 0.78 of s, not at 0.94 as in drawMeter, to leave room for the plug that
  // begins at 0.82.
  p.drawRoundedRect(QRectF(s * 0.28, s * 0.22, s * 0.44, s * 0.56), s * 0.08, s * 0.08);
  p.drawChord(QRectF(s * 0.34, s * 0.06, s * 0.32, s * 0.32), 0, 180 * 16);
  // The cable below, its plug free.
  p.setPen(QPen(kInk, s * 0.025, Qt::SolidLine, Qt::RoundCap));
  QPainterPath cable;
  cable.moveTo(s * 0.5, s * 0.88);
  cable.cubicTo(s * 0.5, s * 0.95, s * 0.2, s * 0.92, s * 0.12, s * 0.99);
  p.drawPath(cable);
  // The plug is drawn after the cable so that it covers the cable's upper end, which lies inside
  // it at 0.88.
  p.setPen(QPen(kInk, s * 0.015));
  p.setBrush(QColor(0xb5, 0xbd, 0xc8));
  p.drawRoundedRect(QRectF(s * 0.44, s * 0.82, s * 0.12, s * 0.07), s * 0.01, s * 0.01);
}

// The parts are stacked without gaps: the case ends at 0.70 of s where the stand begins, and the
// stand ends at 0.82 where the foot begins.
void drawComputer(QPainter& p, qreal s) {
  p.setPen(QPen(kInk, s * 0.03));
  p.setBrush(QColor(0xd5, 0xda, 0xe1));
  p.drawRoundedRect(QRectF(s * 0.08, s * 0.14, s * 0.84, s * 0.56), s * 0.04, s * 0.04);
  p.setBrush(kScreen);
  p.drawRect(QRectF(s * 0.14, s * 0.20, s * 0.72, s * 0.44));
  p.setBrush(QColor(0xb5, 0xbd, 0xc8));
  p.drawRect(QRectF(s * 0.42, s * 0.70, s * 0.16, s * 0.12));
  p.drawRoundedRect(QRectF(s * 0.26, s * 0.82, s * 0.48, s * 0.06), s * 0.02, s * 0.02);
}

void drawSplash(QPainter& p, int width, int height) {
  QLinearGradient sky(0, 0, 0, height);
  sky.setColorAt(0, QColor(0x2b, 0x33, 0x40));
  sky.setColorAt(1, QColor(0x12, 0x16, 0x1c));
  p.fillRect(0, 0, width, height, sky);
  p.save();
  p.translate(24, 24);
  // At a height of 280 the meter is 232 pixels in scale with a margin of 24, so its body ends near
  // 191, clear of the text that starts at 224.
  drawMeter(p, height - 48, kBody, kVelmoraAccent);
  p.restore();
  p.setPen(QColor(0xf4, 0xf1, 0xe8));
  QFont title(QStringLiteral("Liberation Sans"));
  // Pixel sizes keep the lettering in proportion to the picture whatever resolution the image
  // reports; point sizes would depend on it.
  title.setPixelSize(48);
  title.setBold(true);
  p.setFont(title);
  const qreal left = height * 0.8;
  p.drawText(QRectF(left, height * 0.30, width - left, 60), Qt::AlignLeft, "Velmora");
  QFont line(QStringLiteral("Liberation Sans"));
  line.setPixelSize(14);
  p.setFont(line);
  p.setPen(kVelmoraAccent);
  p.drawText(QRectF(left, height * 0.30 + 64, width - left, 24), Qt::AlignLeft,
             "Exposure profiles for your meter");
}

QImage render(int width, int height, const std::function<void(QPainter&)>& draw) {
  // This format stores the bytes as R, G, B, A on every machine, with alpha not multiplied into
  // the colours. writeTiff relies on both when it passes the rows on unchanged.
  QImage image(width, height, QImage::Format_RGBA8888);
  // A new QImage holds undefined pixels, so the background has to be cleared before anything is
  // drawn.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p);
  p.end();
  return image;
}

// Empty data counts as a failure and never reaches the file, so an encoder that produced nothing
// cannot replace an existing picture.
bool writeBytes(const std::filesystem::path& path, const QByteArray& bytes) {
  return !bytes.isEmpty() &&
         platform::writeFileAtomically(path, std::string_view(bytes.constData(), bytes.size()));
}

bool writePng(const std::filesystem::path& path, const QImage& image) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  return image.save(&buffer, "PNG") && writeBytes(path, buffer.data());
}

// An RGBA TIFF in one strip, written to memory through libtiff's client procedures.
struct MemoryTiff {
  QByteArray bytes;
  // Where the next write goes. Seeking moves it without changing the buffer.
  toff_t position = 0;
};

tsize_t memRead(thandle_t, tdata_t, tsize_t) {
  return 0;
}
// The buffer grows only when a write passes its end. When libtiff goes back to enter the
// directory's offset in the header, 4 bytes at position 4 of a longer buffer, they are overwritten
// in place and the size stays.
tsize_t memWrite(thandle_t h, tdata_t data, tsize_t size) {
  auto* m = static_cast<MemoryTiff*>(h);
  const auto end = m->position + static_cast<toff_t>(size);
  if (end > static_cast<toff_t>(m->bytes.size())) m->bytes.resize(static_cast<qsizetype>(end));
  std::memcpy(m->bytes.data() + m->position, data, static_cast<size_t>(size));
  m->position = end;
  return size;
}
// toff_t is unsigned, so a negative relative offset arrives as a huge number and the addition
// wraps round to the right position. SEEK_SET needs no adjustment.
toff_t memSeek(thandle_t h, toff_t offset, int whence) {
  auto* m = static_cast<MemoryTiff*>(h);
  if (whence == SEEK_CUR) offset += m->position;
  if (whence == SEEK_END) offset += static_cast<toff_t>(m->bytes.size());
  m->position = offset;
  return offset;
}
// There is nothing to release: the buffer belongs to writeTiff, which still needs it after
// closing.
int memClose(thandle_t) {
  return 0;
}
toff_t memSize(thandle_t h) {
  return static_cast<toff_t>(static_cast<MemoryTiff*>(h)->bytes.size());
}
int memMap(thandle_t, tdata_t*, toff_t*) {
  return 0;
}
void memUnmap(thandle_t, tdata_t, toff_t) {}

bool writeTiff(const std::filesystem::path& path, const QImage& image) {
  MemoryTiff memory;
  // The address of memory is the handle libtiff passes back to each procedure, so memory must
  // outlive the TIFF. The name is only for libtiff's messages.
  TIFF* tiff = TIFFClientOpen("picture", "w", &memory, memRead, memWrite, memSeek, memClose,
                              memSize, memMap, memUnmap);
  if (!tiff) return false;
  // Declares the fourth sample as alpha not multiplied into the colours, matching the format
  // render uses.
  const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image.width()));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.height()));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(image.height()));
  bool ok = true;
  // Rows go in from top to bottom because a compressed strip can only be written in sequence. The
  // first failure ends the loop.
  for (int y = 0; ok && y < image.height(); ++y)
    ok = TIFFWriteScanline(tiff, const_cast<uchar*>(image.constScanLine(y)),
                           static_cast<uint32_t>(y), 0) == 1;
  // Closing writes out the pending strip and the directory, so the bytes are complete only after
  // this call. It also runs after a failed row, to free the handle.
  TIFFClose(tiff);
  return ok && writeBytes(path, memory.bytes);
}

}  // namespace

int main(int argc, char** argv) {
  // Must precede the application object, whose constructor chooses the platform plugin.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder(argv[1]);
  std::error_code ec;
  // An existing folder is no error, and ec is not examined; success is judged by the writing of
  // each picture.
  std::filesystem::create_directories(folder, ec);

  const qreal icon = kIconSize;
  const qreal small = kTransferPictureSize;
  const QColor q314Body(0x5a, 0x4a, 0x3c);
  const QColor q905Body(0x1f, 0x3a, 0x5a);
  struct Picture {
    const char* name;
    QImage image;
  };
  // All pictures are rendered before the first is written. render calls each lambda at once, so
  // capturing the locals by reference holds.
  const Picture pictures[] = {
      {"Velmora.png", render(kIconSize, kIconSize, [&](QPainter& p) { drawVelmoraIcon(p, icon); })},
      {"Velflash.png",
       render(kIconSize, kIconSize, [&](QPainter& p) { drawVelflashIcon(p, icon); })},
      {"Velupdate.png",
       render(kIconSize, kIconSize, [&](QPainter& p) { drawVelupdateIcon(p, icon); })},
      {"VelmoraSplash.png",
       render(kSplashWidth, kSplashHeight,
              [&](QPainter& p) { drawSplash(p, kSplashWidth, kSplashHeight); })},
      {"TransferPC.tif", render(kTransferPictureSize, kTransferPictureSize,
                                [&](QPainter& p) { drawComputer(p, small); })},
      {"TransferExp.tif", render(kTransferPictureSize, kTransferPictureSize,
                                 [&](QPainter& p) { drawMeter(p, small, kBody, kVelmoraAccent); })},
      {"TransferExpQ314.tif",
       render(kTransferPictureSize, kTransferPictureSize,
              [&](QPainter& p) { drawMeter(p, small, q314Body, kVelmoraAccent); })},
      {"TransferExpQ905.tif",
       render(kTransferPictureSize, kTransferPictureSize,
              [&](QPainter& p) { drawMeter(p, small, q905Body, kVelupdateAccent); })},
      {"TransferExpNone.tif",
       render(kTransferPictureSize, kTransferPictureSize, [&](QPainter& p) { drawNoMeter(p, small); })},
  };
  for (const Picture& picture : pictures) {
    const std::string name = picture.name;
    // The suffix alone chooses the encoder. The length test comes first because size() - 4 would
    // wrap round for a shorter name.
    const bool tiff = name.size() > 4 && name.compare(name.size() - 4, 4, ".tif") == 0;
    const auto path = folder / name;
    // The first failure ends the run; pictures written before it stay in the folder.
    if (!(tiff ? writeTiff(path, picture.image) : writePng(path, picture.image))) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
      return 1;
    }
  }
  return 0;
}

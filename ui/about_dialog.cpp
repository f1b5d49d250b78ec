/*
 * Builds the modal About box: a framed picture, lines about the program and the machine, and an OK
 * button. The constructor decodes the picture from a resource with ReadDib, and PictureFrame asks
 * PlacePicture at each paint which part of it to draw where. The system figures are read once
 * while the labels are made, so they do not change while the box is open. A figure that cannot be
 * read becomes 0, and a picture that cannot be read leaves an empty frame.
 */
#include "ui/about_dialog.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSysInfo>
#include <QtEndian>
#include <algorithm>
#include <optional>

#include "ferrix_version.h"
#include "ui/dialog_helpers.h"

namespace {

constexpr const char* kPictureResource = ":/FX_BMP";
// The last header field ReadDib uses ends at byte 36, so data of at least this size cover all its
// header reads.
constexpr int kDibHeaderSize = 40;
// At 8 bits a pixel this holds the pixel data to 16 MiB.
constexpr int kLargestPicture = 4096;

// The template, in dialog units.
const QRect kDialogSize(0, 0, 260, 203);
const QRect kPictureFrame(53, 106, 150, 91);
const QRect kTitleLine(77, 5, 123, 8);
const QRect kVersionLine(77, 13, 125, 8);
const QRect kProcessorLine(77, 35, 175, 9);
const QRect kMemoryLabel(77, 43, 55, 9);
const QRect kMemoryField(166, 43, 70, 9);
const QRect kCoprocessorLabel(77, 51, 77, 9);
const QRect kCoprocessorField(166, 51, 70, 8);
const QRect kDiskLabel(77, 59, 70, 9);
const QRect kDiskField(166, 59, 73, 9);
const QRect kOkButton(211, 4, 42, 12);
const QRect kSeparators[] = {{77, 32, 176, 2}, {78, 71, 176, 2}};

// Neither reader checks the length, so the caller must do so first. The offset need not be
// aligned.
uint32_t le32(const QByteArray& d, int at) { return qFromLittleEndian<uint32_t>(d.constData() + at); }
uint16_t le16(const QByteArray& d, int at) { return qFromLittleEndian<uint16_t>(d.constData() + at); }

// The black frame the picture is drawn into.
class PictureFrame : public QFrame {
 public:
  PictureFrame(const QImage& picture, QWidget* parent) : QFrame(parent), picture_(picture) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    QPalette black = palette();
    // A plain QFrame draws its line in the WindowText colour.
    black.setColor(QPalette::WindowText, Qt::black);
    setPalette(black);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QFrame::paintEvent(event);
    if (picture_.isNull()) return;
    // The contents rectangle lies inside the frame line, so the picture does not paint over the
    // line drawn just before.
    const QRect inside = contentsRect();
    const PicturePlacement at = PlacePicture(inside.size(), picture_.size());
    QPainter p(this);
    p.drawImage(QPoint(inside.x() + at.destX, inside.y() + at.destY), picture_,
                QRect(at.sourceX, at.sourceY, at.width, at.height));
  }

 private:
  const QImage picture_;  // shares the dialog's picture, with its colour table
};

QLabel* text(QWidget* parent, const QString& caption, const char* id, const QString& role = QString()) {
  auto* label = new QLabel(caption, parent);
  // Plain text keeps a caption such as the system name from being read as markup.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  if (id) label->setObjectName(QString::fromLatin1(id));
  if (!role.isEmpty()) label->setAccessibleName(role);
  return label;
}

// A line of /proc/meminfo in bytes, or nothing.
std::optional<uint64_t> memInfo(const char* key) {
  QFile f(QStringLiteral("/proc/meminfo"));
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  // The colon makes the whole key match, not just the start of a longer one.
  const QByteArray wanted = QByteArray(key) + ':';
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (!line.startsWith(wanted)) continue;
    bool ok = false;
    // "MemAvailable:   16384 kB" is reduced to "16384 kB", its first word is taken, and the result
    // is 16777216 bytes.
    const uint64_t kb = line.mid(wanted.size()).simplified().split(' ').value(0).toULongLong(&ok);
    if (ok) return kb * 1024u;
  }
  return std::nullopt;
}

}  // namespace

// A count given in the header wins; 0 there means the full table for the depth, and depths above 8
// bits have none. The cap keeps the value within an int.
int DibColourCount(uint32_t coloursUsed, uint16_t bitsPerPixel) {
  if (coloursUsed != 0) return static_cast<int>(std::min<uint32_t>(coloursUsed, 0x7FFFFFFF));
  switch (bitsPerPixel) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

// The image stays null when the data are refused, though the size, depth and colour count are
// already filled in once the header could be read.
DibPicture ReadDib(const QByteArray& dib) {
  DibPicture pic;
  if (dib.size() < kDibHeaderSize) return pic;
  const uint32_t headerSize = le32(dib, 0);
  const auto width = static_cast<int32_t>(le32(dib, 4));
  const auto rawHeight = static_cast<int32_t>(le32(dib, 8));
  const uint16_t bits = le16(dib, 14);
  const uint32_t compression = le32(dib, 16);
  pic.width = width;
  // A negative height marks rows stored from the top down; the sign is looked at again when the
  // rows are copied.
  pic.height = rawHeight < 0 ? -rawHeight : rawHeight;
  pic.bitsPerPixel = bits;
  pic.colourCount = DibColourCount(le32(dib, 32), bits);
  // Only what this program's picture is made of: uncompressed, 8 bits, a table of at most 256.
  if (headerSize < kDibHeaderSize || compression != 0 || bits != 8 || width <= 0 || pic.height <= 0 ||
      width > kLargestPicture || pic.height > kLargestPicture || pic.colourCount > 256)
    return pic;
  // The table follows the header at the header's own stated size, so longer header forms are read
  // too.
  const qint64 table = headerSize;
  // Stored rows are padded to 4 bytes: a width of 150 gives 1231 / 32 = 38 words, 152 bytes. The
  // 64-bit type keeps the sums from overflowing.
  const qint64 rowBytes = (qint64{width} * bits + 31) / 32 * 4;
  const qint64 bitsAt = table + qint64{pic.colourCount} * 4;
  // Both loops below read without further checks and depend on this one.
  if (bitsAt + rowBytes * pic.height > dib.size()) return pic;

  QList<QRgb> colours;
  for (int i = 0; i < pic.colourCount; ++i) {
    const auto at = static_cast<qsizetype>(table + i * 4);
    // Table entries are stored blue, green, red and a spare byte, while qRgb takes red first.
    colours << qRgb(static_cast<uint8_t>(dib[at + 2]), static_cast<uint8_t>(dib[at + 1]),
                    static_cast<uint8_t>(dib[at]));
  }
  QImage image(width, pic.height, QImage::Format_Indexed8);
  // Indices beyond the table show as black rather than as whatever was there.
  while (colours.size() < 256) colours << qRgb(0, 0, 0);
  image.setColorTable(colours);
  for (int y = 0; y < pic.height; ++y) {
    const int sourceRow = rawHeight < 0 ? y : pic.height - 1 - y;
    const char* row = dib.constData() + bitsAt + rowBytes * sourceRow;
    // Just the width is copied, not the padding, and scanLine finds each target row whatever the
    // image's own row length.
    std::copy(row, row + width, reinterpret_cast<char*>(image.scanLine(y)));
  }
  pic.image = image;
  return pic;
}

// Centres the picture without scaling, each axis by itself. A frame of 200 and a picture of 100
// give dest 50 and length 100; a frame of 100 and a picture of 300 give source 100 and length 100,
// the middle third. The offset not set keeps the value PicturePlacement starts with.
PicturePlacement PlacePicture(QSize frame, QSize picture) {
  PicturePlacement at;
  auto axis = [](int frameLength, int pictureLength, int& source, int& dest, int& length) {
    if (frameLength < pictureLength) {
      source = (pictureLength - frameLength) / 2;
      length = frameLength;
    } else {
      dest = (frameLength - pictureLength) / 2;
      length = pictureLength;
    }
  };
  axis(frame.width(), picture.width(), at.sourceX, at.destX, at.width);
  axis(frame.height(), picture.height(), at.sourceY, at.destY, at.height);
  return at;
}

// Rounds down: 2047 bytes show as "1 KB Free".
QString KilobytesFree(uint64_t bytes) {
  return QStringLiteral("%1 KB Free").arg(static_cast<qulonglong>(bytes / 1024u));
}

uint64_t FreeBytes(uint64_t availableBlocks, uint64_t blockSize) { return availableBlocks * blockSize; }

QString ProcessorAndSystemLine() {
  return QSysInfo::currentCpuArchitecture() + u' ' + QSysInfo::prettyProductName();
}

QString CoprocessorLine(bool present) {
  return present ? QStringLiteral("Present") : QStringLiteral("Not ") + QStringLiteral("Present");
}

bool HasFloatingPointUnit() {
#if defined(__x86_64__) || defined(__aarch64__)
  return true;  // part of the architecture
#else
  QFile f(QStringLiteral("/proc/cpuinfo"));
  if (!f.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : f.readAll().split('\n')) {
    // x86 kernels call the line "flags", ARM kernels "Features".
    if (!line.startsWith("flags") && !line.startsWith("Features")) continue;
    // Splitting into words makes the test exact, so "fpu_exception" alone does not count as "fpu".
    const QList<QByteArray> words = line.mid(line.indexOf(':') + 1).simplified().split(' ');
    for (const char* w : {"fpu", "fp", "vfp", "vfpv3", "asimd"})
      if (words.contains(w)) return true;
  }
  return false;
#endif
}

// MemAvailable includes cache the kernel can give back. The fallback counts free pages only and so
// tends to be lower; sysconf answers -1 on failure, which must be caught before the cast to
// unsigned.
uint64_t AvailableMemoryBytes() {
  if (auto available = memInfo("MemAvailable")) return *available;
  const long pages = ::sysconf(_SC_AVPHYS_PAGES), size = ::sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(size) : 0;
}

uint64_t CurrentDirectoryFreeBytes() {
  struct statvfs fs {};
  if (::statvfs(".", &fs) != 0) return 0;
  // f_bavail is what an unprivileged user may still fill, and it is counted in f_frsize units;
  // f_bsize stands in when that is 0.
  return FreeBytes(fs.f_bavail, fs.f_frsize ? fs.f_frsize : fs.f_bsize);
}

AboutDialog::AboutDialog(QWidget* owner)
    : DialogBase(owner,
                 kFixedDialogFrame,
                 kAboutHelpTopic) {
  setObjectName(QStringLiteral("DLG_ABOUT"));
  setWindowTitle(QStringLiteral("About"));
  setModal(true);
  QFile resource(QString::fromLatin1(kPictureResource));
  // This must come before the PictureFrame is made, since the frame takes its own copy of the
  // image.
  if (resource.open(QIODevice::ReadOnly)) picture_ = ReadDib(resource.readAll());

  auto* frame = new PictureFrame(picture_.image, this);
  frame->setObjectName(QStringLiteral("951"));
  frame->setAccessibleName(QStringLiteral("Ferrix picture"));
  frame->setGeometry(units(kPictureFrame.x(), kPictureFrame.y(), kPictureFrame.width(), kPictureFrame.height()));

  struct Line {
    QRect at;
    const char* id;
    QString caption;
    QString role;
  };
  // Entries without an id are fixed captions, and text() gives them no object name.
  const Line lines[] = {
      {kTitleLine, "title", QStringLiteral("Ferrix, the FTP client"), QString()},
      {kVersionLine, "921", QStringLiteral("Version %1").arg(QStringLiteral(FERRIX_VERSION)), QStringLiteral("version")},
      {kProcessorLine, "919", ProcessorAndSystemLine(), QStringLiteral("processor and system")},
      {kMemoryLabel, nullptr, QStringLiteral("Memory:"), QString()},
      {kMemoryField, "914", KilobytesFree(AvailableMemoryBytes()), QStringLiteral("memory available")},
      {kCoprocessorLabel, nullptr, QStringLiteral("Math Co-processor:"), QString()},
      {kCoprocessorField, "916", CoprocessorLine(HasFloatingPointUnit()), QStringLiteral("floating-point unit")},
      {kDiskLabel, nullptr, QStringLiteral("Disk Space:"), QString()},
      {kDiskField, "918", KilobytesFree(CurrentDirectoryFreeBytes()), QStringLiteral("free disk space")},
  };
  for (const Line& l : lines) {
    QLabel* label = text(this, l.caption, l.id, l.role);
    QRect r = units(l.at.x(), l.at.y(), l.at.width(), l.at.height());
    // A line of 8 or 9 dialog units can be lower than the font, which would clip the letters.
    r.setHeight(std::max(r.height(), QFontMetrics(SelectControlFont()).height()));
    label->setGeometry(r);
    // A long system name is cut with an ellipsis and kept whole in the tooltip.
    const QString full = label->text();
    const QString fitted = QFontMetrics(SelectControlFont()).elidedText(full, Qt::ElideRight, r.width());
    if (fitted != full) {
      label->setText(fitted);
      label->setToolTip(full);
    }
  }
  for (const QRect& s : kSeparators) {
    auto* line = new QFrame(this);
    line->setFrameStyle(QFrame::NoFrame);
    // The separator is a widget filled with its Window colour; without the automatic fill the
    // black would not be painted.
    line->setAutoFillBackground(true);
    QPalette black = line->palette();
    black.setColor(QPalette::Window, Qt::black);
    line->setPalette(black);
    line->setGeometry(units(s.x(), s.y(), s.width(), s.height()));
    line->setAccessibleName(QStringLiteral("separator"));
  }

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("1"));
  ok->setDefault(true);
  QRect okAt = units(kOkButton.x(), kOkButton.y(), kOkButton.width(), kOkButton.height());
  // The style may need a taller button than the template's 12 units.
  okAt.setHeight(std::max(okAt.height(), ok->sizeHint().height()));
  ok->setGeometry(okAt);
  // The code 1 is what RunAboutBox looks for; Escape or the window's close ends the dialog with 0.
  connect(ok, &QPushButton::clicked, this, [this] { done(1); });

  const QRect size = units(0, 0, kDialogSize.width(), kDialogSize.height());
  setFixedSize(size.size());
}

// Blocks until the dialog is closed; the dialog lives on the stack and is gone on return.
int RunAboutBox(QWidget* owner) {
  AboutDialog dialog(owner);
  return dialog.exec() == 1 ? 1 : 0;
}

// The about box (DLG_ABOUT): the version, our picture FX_BMP drawn with its
// own palette, and a short report on the machine: processor and operating
// system, available memory, the floating-point unit, and the free space of
// the current directory's file system.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>

#include "ui/dialog_base.h"

constexpr uint16_t kAboutHelpTopic = 380;

// A device-independent bitmap as the resource keeps it: a 40-byte header, a
// colour table (blue, green, red, reserved) and the rows bottom first.
struct DibPicture {
  int width = 0, height = 0, bitsPerPixel = 0;
  int colourCount = 0;
  QImage image;  // indexed, with the picture's own colour table; null when unreadable
};
// Colours in the table: colours-used when not 0, else 2, 16 or 256 for 1, 4
// or 8 bits per pixel, 0 for 24.
int DibColourCount(uint32_t coloursUsed, uint16_t bitsPerPixel);
DibPicture ReadDib(const QByteArray& dib);

// Where the picture goes in a frame: a picture larger than the frame shows its
// middle part, a smaller one is centred. Divisions truncate.
struct PicturePlacement {
  int sourceX = 0, sourceY = 0, destX = 0, destY = 0, width = 0, height = 0;
};
PicturePlacement PlacePicture(QSize frame, QSize picture);

// "%llu KB Free": bytes in kilobytes, truncating, in 64 bits.
QString KilobytesFree(uint64_t bytes);
// Free space from the file system's counts, in 64 bits.
uint64_t FreeBytes(uint64_t availableBlocks, uint64_t blockSize);

// The machine report's lines.
QString ProcessorAndSystemLine();
QString CoprocessorLine(bool present);
bool HasFloatingPointUnit();
uint64_t AvailableMemoryBytes();
uint64_t CurrentDirectoryFreeBytes();

class AboutDialog : public DialogBase {
  Q_OBJECT

 public:
  explicit AboutDialog(QWidget* owner = nullptr);
  const DibPicture& picture() const { return picture_; }

 private:
  DibPicture picture_;
};

// Runs the about box modally: 1 for "OK", 0 when closed.
int RunAboutBox(QWidget* owner);

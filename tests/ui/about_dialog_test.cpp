// The about box: our picture as the resource keeps it and shown with its own
// colours, the picture placed in its frame, the machine report in 64-bit
// figures, the controls and texts, and the commands that open it.
#include "ui/about_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QtEndian>

#include "ports/commands.h"
#include "shell/command_table.h"
#include "tests/support/engine_fixture.h"
#include "ui/dialog_helpers.h"
#include "ui/qt_dialog_port.h"

namespace {

// Checks the about box from its parts up to the whole dialog. The first tests feed the picture
// resource, made-up colour counts, frame sizes and byte figures to plain functions with no window
// open. The AboutDialogTest cases then build the dialog, compare its labels with the machine and
// its painted frame with the picture, and run it modally. A modal call blocks, so the key presses
// and clicks are queued on a zero timer beforehand and run inside the dialog's own event loop. The
// help window outlives a single test: the fixture hides it after each one, and this environment
// deletes it at the end.
class HelpWindowCleanup : public ::testing::Environment {
 public:
  // Runs once after the last test. Deleting a null pointer does nothing, so a run in which no help
  // was opened ends normally too.
  void TearDown() override { delete HelpWindow(); }
};
// The variable exists so that registration happens during static initialisation, before the tests
// start. GoogleTest takes ownership of the environment and deletes it.
const auto* const helpWindowCleanup = ::testing::AddGlobalTestEnvironment(new HelpWindowCleanup);

// A resource that cannot be opened gives an empty array, which the first picture test stops on
// before it reads any header bytes.
QByteArray pictureResource() {
  QFile f(QStringLiteral(":/FX_BMP"));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The id is the label's object name. The dialog must have a QLabel of that name, since the found
// pointer is used directly.
QString textOf(QWidget* d, const char* id) { return d->findChild<QLabel*>(QString::fromLatin1(id))->text(); }

TEST(AboutPicture, IsAn8BitDibOf301By185WithItsOwnColourTable) {
  const QByteArray dib = pictureResource();
  ASSERT_FALSE(dib.isEmpty());
  EXPECT_EQ(qFromLittleEndian<uint32_t>(dib.constData()), 40u) << "a 40-byte header";
  const DibPicture pic = ReadDib(dib);
  EXPECT_EQ(pic.width, 301);
  EXPECT_EQ(pic.height, 185);
  EXPECT_EQ(pic.bitsPerPixel, 8);
  EXPECT_EQ(pic.colourCount, 256);
  ASSERT_FALSE(pic.image.isNull());
  EXPECT_EQ(pic.image.format(), QImage::Format_Indexed8);
  // Each pixel shows the colour its index names in the file's table (stored blue, green, red).
  const int rowBytes = (301 + 3) / 4 * 4;
  // The pixels start after the 40-byte header and 256 table entries of 4 bytes, so at 1064.
  const int bitsAt = 40 + 256 * 4;
  for (QPoint at : {QPoint(0, 0), QPoint(150, 20), QPoint(60, 100), QPoint(300, 184)}) {
    // Rows are stored bottom up and padded to 304 bytes. The point (0, 0) is therefore at 1064 +
    // 304 * 184 = 57000, and (300, 184) in the first stored row at 1364. The cast keeps indices
    // above 127 from turning negative where char is signed.
    const auto index = static_cast<uint8_t>(dib[bitsAt + rowBytes * (184 - at.y()) + at.x()]);
    const char* entry = dib.constData() + 40 + index * 4;
    EXPECT_EQ(pic.image.pixel(at), qRgb(static_cast<uint8_t>(entry[2]), static_cast<uint8_t>(entry[1]),
                                        static_cast<uint8_t>(entry[0])));
  }
  // A drawing, not a blank: it uses a good part of its 256 colours.
  QSet<int> used;
  // Counts distinct indices rather than distinct colours; pixelIndex needs the indexed format
  // checked above.
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x) used.insert(pic.image.pixelIndex(x, y));
  EXPECT_GT(used.size(), 100);
}

TEST(AboutPicture, AHeaderThatDoesNotFitIsRefused) {
  QByteArray dib = pictureResource();
  // One byte less than the header needs.
  EXPECT_TRUE(ReadDib(dib.left(39)).image.isNull());
  EXPECT_TRUE(ReadDib(dib.left(dib.size() - 1)).image.isNull()) << "rows cut short";
  QByteArray huge = dib;
  // Offset 4 holds the width. Rows of 100000 pixels need far more bytes than the resource has, so
  // the size must be checked against the data before any row is read.
  qToLittleEndian<uint32_t>(100000, huge.data() + 4);
  EXPECT_TRUE(ReadDib(huge).image.isNull());
}

// A used count of zero means the full table for the depth, 2 to the power of bits up to 8 bits,
// and no table at 24. A count other than zero is taken as it is, so 100 at 8 bits gives 100.
TEST(AboutPicture, ColourCount) {
  struct Case {
    uint32_t used;
    uint16_t bits;
    int count;
  } cases[] = {{0, 1, 2}, {0, 4, 16}, {0, 8, 256}, {0, 24, 0}, {100, 8, 100}, {7, 4, 7}};
  for (const Case& c : cases) EXPECT_EQ(DibColourCount(c.used, c.bits), c.count) << c.used << "/" << c.bits;
}

// Each axis is placed by itself, with the odd pixel dropped. Width 301 in a frame of 261 skips
// (301 - 261) / 2 = 20 source columns; in a frame of 400 it starts at (400 - 301) / 2 = 49. The
// last case mixes both: cropped across, centred down.
TEST(AboutPicture, ALargerPictureShowsItsMiddleASmallerOneIsCentred) {
  struct Case {
    QSize frame, picture;
    PicturePlacement expected;
  } cases[] = {
      {{261, 181}, {301, 185}, {20, 2, 0, 0, 261, 181}},
      {{400, 300}, {301, 185}, {0, 0, 49, 57, 301, 185}},
      {{301, 185}, {301, 185}, {0, 0, 0, 0, 301, 185}},
      {{200, 300}, {301, 185}, {50, 0, 0, 57, 200, 185}},
  };
  for (const Case& c : cases) {
    const PicturePlacement p = PlacePicture(c.frame, c.picture);
    EXPECT_EQ(p.sourceX, c.expected.sourceX);
    EXPECT_EQ(p.sourceY, c.expected.sourceY);
    EXPECT_EQ(p.destX, c.expected.destX);
    EXPECT_EQ(p.destY, c.expected.destY);
    EXPECT_EQ(p.width, c.expected.width);
    EXPECT_EQ(p.height, c.expected.height);
  }
}

TEST(AboutReport, FiguresAreKilobytesIn64Bits) {
  // The division by 1024 drops the rest: 3500000 / 1024 is 3417.97, shown as 3417.
  EXPECT_EQ(KilobytesFree(3500000), "3417 KB Free");
  EXPECT_EQ(KilobytesFree(1023), "0 KB Free");
  // Today's disks and memories overflow 32 bits.
  EXPECT_EQ(FreeBytes(uint64_t{1} << 31, 4096), uint64_t{1} << 43);
  // 2^43 bytes are 2^33 kilobytes, so even the figure in kilobytes is too large for 32 bits.
  EXPECT_EQ(KilobytesFree(FreeBytes(uint64_t{1} << 31, 4096)), "8589934592 KB Free");
  EXPECT_EQ(KilobytesFree(uint64_t{64} << 30), "67108864 KB Free");
  EXPECT_EQ(CoprocessorLine(true), "Present");
  EXPECT_EQ(CoprocessorLine(false), "Not Present");
}

class AboutDialogTest : public EngineTest {
 protected:
  // The port installed by a test is a local object of that test and is gone by now, so the pointer
  // to it must not stay for the next one.
  void TearDown() override {
    InstallDialogPort(nullptr);
    if (HelpWindow()) HelpWindow()->hide();
    EngineTest::TearDown();
  }
};

TEST_F(AboutDialogTest, ShowsItsTextsAndTheMachine) {
  AboutDialog d;
  d.show();
  // Lets the pending show and layout events run before positions and widths are measured.
  QApplication::processEvents();
  EXPECT_EQ(d.windowTitle(), "About");
  EXPECT_EQ(textOf(&d, "921"), "Version 94.12.31");
  EXPECT_FALSE(textOf(&d, "919").isEmpty());
  EXPECT_TRUE(QRegularExpression("^\\d+ KB Free$").match(textOf(&d, "914")).hasMatch()) << textOf(&d, "914").toStdString();
  EXPECT_TRUE(QRegularExpression("^\\d+ KB Free$").match(textOf(&d, "918")).hasMatch()) << textOf(&d, "918").toStdString();
  // Zero would also match the pattern above, so it is ruled out here.
  EXPECT_NE(textOf(&d, "914"), "0 KB Free");
  // Compared with what the machine reports, so the test holds with or without the unit.
  EXPECT_EQ(textOf(&d, "916"), HasFloatingPointUnit() ? "Present" : "Not Present");
  QStringList labels;
  for (QLabel* l : d.findChildren<QLabel*>()) labels << l->text();
  for (const char* caption : {"Memory:", "Math Co-processor:", "Disk Space:"}) EXPECT_TRUE(labels.contains(caption)) << caption;
  for (QWidget* child : d.findChildren<QWidget*>()) {
    EXPECT_TRUE(d.rect().contains(child->geometry())) << child->objectName().toStdString();
    EXPECT_FALSE(child->accessibleName().isEmpty()) << child->objectName().toStdString();
    if (auto* label = qobject_cast<QLabel*>(child)) {
      // Text wider than its label would be cut off on screen.
      EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << label->text().toStdString();
    }
  }
  // The frame shows the picture's middle in the picture's own colours.
  QWidget* frame = d.findChild<QWidget*>("951");
  const QImage shown = frame->grab().toImage();
  const PicturePlacement at = PlacePicture(frame->contentsRect().size(), d.picture().image.size());
  const QPoint middle(frame->contentsRect().width() / 2, frame->contentsRect().height() / 2);
  // Source minus destination turns a point in the frame into one in the picture, whether the
  // picture is cropped or centred. With contents of 261 by 181 the middle (130, 90) shows picture
  // pixel (150, 92).
  EXPECT_EQ(shown.pixel(frame->contentsRect().topLeft() + middle),
            d.picture().image.pixel(QPoint(at.sourceX - at.destX, at.sourceY - at.destY) + middle));
  // Saving an image does not create missing directories.
  QDir().mkpath(QStringLiteral(FERRIX_BINARY_DIR "/screenshots"));
  EXPECT_TRUE(d.grab().save(QStringLiteral(FERRIX_BINARY_DIR "/screenshots/about.png")));
}

TEST_F(AboutDialogTest, OkGivesOneClosingGivesZeroAndF1ItsHelp) {
  // Must be queued before RunAboutBox, which does not return until the dialog closes. F1 comes
  // before the click, because the click ends the dialog.
  QTimer::singleShot(0, [] {
    auto* d = QApplication::activeModalWidget();
    ASSERT_NE(d, nullptr);
    QTest::keyClick(d, Qt::Key_F1);
    QTest::mouseClick(d->findChild<QAbstractButton*>("1"), Qt::LeftButton);
  });
  EXPECT_EQ(RunAboutBox(nullptr), 1);
  ASSERT_NE(HelpWindow(), nullptr);
  EXPECT_EQ(HelpWindow()->source().fragment(), "topic-380");
  // Closes the window without pressing a button, which has to give 0 instead of 1.
  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  EXPECT_EQ(RunAboutBox(nullptr), 0);
}

TEST_F(AboutDialogTest, AboutAndThePopUpItemOpenIt) {
  QtDialogPort dialogs;
  InstallDialogPort(&dialogs);
  for (int command : {kAboutCommand, kMenuAboutCommand}) {
    QString caption;
    // The caption is filled in while DispatchCommand is still waiting for the dialog, so capturing
    // the local by reference works. Return then closes the box and lets the loop go on.
    QTimer::singleShot(0, [&caption] {
      auto* d = QApplication::activeModalWidget();
      ASSERT_NE(d, nullptr);
      caption = d->windowTitle();
      QTest::keyClick(d, Qt::Key_Return);
    });
    EXPECT_EQ(DispatchCommand(command), 1);
    EXPECT_EQ(caption, "About") << command;
  }
}

}  // namespace

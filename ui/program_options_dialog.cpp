/*
 * Shows the program options in a form, writes them back on Save, and translates the list boxes'
 * font between its stored description and a QFont. The constructor names every control by its
 * number, and all later access goes through those names, so the controls must exist before
 * showFields() fills them. Saving runs the other way: fields() collects the controls into a
 * ProgramOptions, which save() hands on before closing. The custom font takes a separate path,
 * being stored as soon as its font dialog ends, whatever happens to the form afterwards.
 */
#include "ui/program_options_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

#include "core/config_store.h"
#include "ui/dialog_helpers.h"

namespace {

// Ties a check box to a bool of ProgramOptions through a member pointer, so one table drives
// creating, filling and reading the boxes.
struct Check {
  int id;
  const char* caption;
  bool ProgramOptions::*field;
};
// Boxes appear in the order of the rows. A new row is enough for a new option, provided its id is
// not used by another control of the dialog.
constexpr Check kChecks[] = {
    {907, "Alter&nate Screen Layout", &ProgramOptions::alternateLayout},
    {912, "&Buttons on Top", &ProgramOptions::buttonsOnTop},
    {833, "Show Directory &Information", &ProgramOptions::showDirInfo},
    {837, "Auto &Save Host Config", &ProgramOptions::autoSaveHost},
    {952, "&Verify Deletions", &ProgramOptions::verifyDeletions},
    {5120, "Auto &Connect", &ProgramOptions::autoConnect},
    {5110, "&Debug Messages", &ProgramOptions::debugMessages},
    {2403, "Scale Fonts", &ProgramOptions::scaleFonts},
    {2404, "&Keep file times", &ProgramOptions::keepFileTimes},
};
// The radio buttons have consecutive ids and the stored choice is the offset from the first: id
// 133 is choice 2, "ANSI Variable". Reordering the captions would change what a stored choice
// means.
constexpr int kFirstFontButton = 131;
constexpr const char* kFontButtons[] = {"System Variable", "System Fixed", "ANSI Variable", "ANSI Fixed",
                                        "Custom Font"};
// Has to stay kFirstFontButton plus the position of "Custom Font" in the list: 131 + 4 = 135.
constexpr int kCustomFontButton = 135;
constexpr int kFirstDoubleClickButton = 125;
constexpr const char* kDoubleClickButtons[] = {"Transfer", "View", "Nothing"};
constexpr int kViewerField = 3020, kMailField = 5250, kReceiveField = 958, kSendField = 959;
// The family sits in the upper four bits of the pitch-and-family byte, leaving the lower bits for
// the pitch.
constexpr int kFamilyMask = 0xF0;
constexpr int kRomanFamily = 0x10, kSwissFamily = 0x20, kModernFamily = 0x30, kScriptFamily = 0x40,
              kDecorativeFamily = 0x50;

QString id(int number) { return QString::number(number); }
QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QLineEdit* field(QWidget* parent, int number, int maxLength, const QString& role) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(id(number));
  e->setMaxLength(maxLength);
  e->setAccessibleName(role);
  return e;
}

QLabel* label(QWidget* parent, const char* caption, QWidget* buddy) {
  auto* l = new QLabel(QString::fromLatin1(caption), parent);
  l->setBuddy(buddy);
  return l;
}

// A typewriter face when the one named is missing, so a fixed font stays fixed.
QFont fixedFace() {
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // Qt tries the families in order, so the desktop's own fixed font comes last, as the fallback
  // when none of the named ones is installed.
  f.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono"),
                 f.family()});
  f.setStyleHint(QFont::TypeWriter);
  f.setFixedPitch(true);
  return f;
}

}  // namespace

ProgramOptionsDialog::ProgramOptionsDialog(QWidget* owner)
    : DialogBase(owner,
                 kFixedDialogFrame,
                 kProgramOptionsHelpTopic) {
  setObjectName(QStringLiteral("DLG_PROG_OPTIONS"));
  setWindowTitle(QStringLiteral("Program Options"));
  setModal(true);

  auto* checks = new QVBoxLayout;
  for (const Check& c : kChecks) {
    auto* box = new QCheckBox(QString::fromLatin1(c.caption), this);
    box->setObjectName(id(c.id));
    checks->addWidget(box);
  }
  checks->addStretch();

  auto* fonts = new QGroupBox(QStringLiteral("Listbox &Font"), this);
  auto* fontColumn = new QVBoxLayout(fonts);
  // Radio buttons exclude each other within one parent. Giving each set its own group box as
  // parent keeps the font choice and the double-click choice independent.
  for (int i = 0; i < 5; ++i) {
    auto* r = new QRadioButton(QString::fromLatin1(kFontButtons[i]), fonts);
    r->setObjectName(id(kFirstFontButton + i));
    fontColumn->addWidget(r);
  }
  auto* clicks = new QGroupBox(QStringLiteral("&Double Click"), this);
  // The titles carry an ampersand for the shortcut, which is taken out of the name given to
  // assistive tools.
  for (QGroupBox* group : {fonts, clicks}) group->setAccessibleName(WithoutMnemonic(group->title()));
  auto* clickColumn = new QVBoxLayout(clicks);
  for (int i = 0; i < 3; ++i) {
    auto* r = new QRadioButton(QString::fromLatin1(kDoubleClickButtons[i]), clicks);
    r->setObjectName(id(kFirstDoubleClickButton + i));
    clickColumn->addWidget(r);
  }

  // Both block sizes stay text of at most five characters here and pass to and from ProgramOptions
  // as strings.
  auto* receive = field(this, kReceiveField, 5, QStringLiteral("receive block size"));
  auto* send = field(this, kSendField, 5, QStringLiteral("send block size"));
  auto* sizes = new QGridLayout;
  sizes->addWidget(new QLabel(QStringLiteral("Recv Bytes"), this), 0, 0);
  sizes->addWidget(receive, 0, 1);
  sizes->addWidget(new QLabel(QStringLiteral("Send Bytes"), this), 1, 0);
  sizes->addWidget(send, 1, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(clicks);
  right->addLayout(sizes);
  right->addStretch();

  auto* viewer = field(this, kViewerField, static_cast<int>(kMaxViewerField), QStringLiteral("text viewer"));
  auto* mail = field(this, kMailField, static_cast<int>(kMaxMailField), QStringLiteral("e-mail address"));

  auto* grid = new QGridLayout;
  grid->addLayout(checks, 0, 0);
  grid->addWidget(fonts, 0, 1, Qt::AlignTop);
  grid->addLayout(right, 0, 2);
  grid->addWidget(label(this, "Text &Viewer:", viewer), 1, 0);
  grid->addWidget(viewer, 1, 1, 1, 2);
  grid->addWidget(label(this, "&E-Mail Address:", mail), 2, 0);
  grid->addWidget(mail, 2, 1, 1, 2);

  auto* saveButton = new QPushButton(QStringLiteral("Save"), this);
  saveButton->setObjectName(QStringLiteral("1"));
  saveButton->setDefault(true);
  auto* cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  cancelButton->setObjectName(QStringLiteral("2"));
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(saveButton);
  buttons->addWidget(cancelButton);
  buttons->addStretch();

  auto* whole = new QHBoxLayout(this);
  whole->addLayout(grid, 1);
  whole->addLayout(buttons);
  whole->setSizeConstraint(QLayout::SetFixedSize);

  connect(saveButton, &QPushButton::clicked, this, &ProgramOptionsDialog::save);
  connect(cancelButton, &QPushButton::clicked, this, [this] { done(0); });
  // Connected to clicked, not toggled, so that setChecked() in showFields() does not open the font
  // dialog. A click on the button when it is already checked does open it, which lets the user
  // pick another font.
  connect(button(kCustomFontButton), &QAbstractButton::clicked, this, &ProgramOptionsDialog::customFontClicked);

  // Has to come last, since it looks up every control by name.
  showFields(ProgramOptionsOnOpening());
}

// Searches all descendants, so it also finds the radio buttons inside the group boxes. The callers
// use the result unchecked; a number without a control would give them a null pointer.
QAbstractButton* ProgramOptionsDialog::button(int number) const { return findChild<QAbstractButton*>(id(number)); }
QLineEdit* ProgramOptionsDialog::edit(int number) const { return findChild<QLineEdit*>(id(number)); }

// A choice of kNoButtonChecked leaves its whole group unchecked, and fields() then leaves that
// choice at its initial value.
void ProgramOptionsDialog::showFields(const ProgramOptions& o) {
  for (const Check& c : kChecks) button(c.id)->setChecked(o.*c.field);
  edit(kViewerField)->setText(fromUtf8(o.viewer));
  edit(kMailField)->setText(fromUtf8(o.mailAddress));
  if (o.fontButton != kNoButtonChecked) button(kFirstFontButton + o.fontButton)->setChecked(true);
  if (o.doubleClickButton != kNoButtonChecked) button(kFirstDoubleClickButton + o.doubleClickButton)->setChecked(true);
  edit(kReceiveField)->setText(fromUtf8(o.receiveBytes));
  edit(kSendField)->setText(fromUtf8(o.sendBytes));
}

ProgramOptions ProgramOptionsDialog::fields() const {
  ProgramOptions o;
  for (const Check& c : kChecks) o.*c.field = button(c.id)->isChecked();
  o.viewer = edit(kViewerField)->text().toStdString();
  o.mailAddress = edit(kMailField)->text().toStdString();
  // The last checked one, should several be.
  for (int i = 0; i < 5; ++i)
    if (button(kFirstFontButton + i)->isChecked()) o.fontButton = i;
  // Unlike the font loop above, this one stops at the first checked button.
  for (int i = 0; i < 3 && o.doubleClickButton == kNoButtonChecked; ++i)
    if (button(kFirstDoubleClickButton + i)->isChecked()) o.doubleClickButton = i;
  o.receiveBytes = edit(kReceiveField)->text().toStdString();
  o.sendBytes = edit(kSendField)->text().toStdString();
  return o;
}

void ProgramOptionsDialog::save() {
  // The fields are passed on as typed, with no checks at this point; done(1) is what
  // RunProgramOptionsDialog() reports as saved.
  SaveProgramOptions(fields());
  done(1);
}

void ProgramOptionsDialog::customFontClicked() {
  if (!button(kCustomFontButton)->isChecked()) return;
  // The font is stored and applied within this call, before Save is pressed, and Cancel on this
  // form does not take it back.
  ChooseCustomFont(CurrentMainWindow() ? CurrentMainWindow() : this);
  button(kCustomFontButton)->setFocus();
}

int RunProgramOptionsDialog(QWidget* owner) {
  ProgramOptionsDialog dialog(owner);
  // Any result other than 1 counts as cancelled.
  return dialog.exec() == 1 ? 1 : 0;
}

void ChooseCustomFont(QWidget* owner) {
  // Only the starting point for the font dialog. After a cancel the stored description is used
  // again instead of converting this font back, because the round trip is not exact: a height of
  // 16 would return as -16.
  const QFont initial = FontFromDescription(CustomListFont());
  bool chosen = false;
  const QFont font = QFontDialog::getFont(&chosen, initial, owner, QStringLiteral("Font"),
                                          QFontDialog::DontUseNativeDialog);
  // Cancelled, the font stays as it was, and is stored and applied all the same.
  StoreCustomFont(chosen ? DescriptionFromFont(font) : CustomListFont());
}

QFont ListBoxFont() {
  // Comes before the switch because the custom case reads the description through
  // CustomListFont().
  EnsureListFontLoaded();
  switch (ListFontChoice(settings.FONT)) {
    case ListFontKind::SystemVariable:
      return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    case ListFontKind::SystemFixed:
      return QFontDatabase::systemFont(QFontDatabase::FixedFont);
    case ListFontKind::AnsiVariable:
      return StockControlFont();
    case ListFontKind::Custom:
      return FontFromDescription(CustomListFont());
    // Leaves the switch for the typewriter face below, which also catches a value that matches no
    // case.
    case ListFontKind::AnsiFixed:
      break;
  }
  return fixedFace();
}

QFont FontFromDescription(const ListFontDescription& d) {
  const bool fixed = (d.pitchAndFamily & kPitchMask) == kFixedPitch;
  // The base font supplies the fallback families and the style hint that remain when the
  // description names no known family.
  QFont f = fixed ? fixedFace() : StockControlFont();
  // The described face goes to the front and the base font's families follow, so a missing face
  // still falls back to one of the right pitch.
  QStringList families{fromUtf8(d.faceName)};
  families << f.families();
  f.setFamilies(families);
  // For example 0x32 & 0xF0 is 0x20, which gives a sans-serif hint. The hint only guides Qt's
  // choice when the named families are not found.
  switch (d.pitchAndFamily & kFamilyMask) {
    case kRomanFamily:
      f.setStyleHint(QFont::Serif);
      break;
    case kSwissFamily:
      f.setStyleHint(QFont::SansSerif);
      break;
    case kModernFamily:
      f.setStyleHint(QFont::TypeWriter);
      break;
    case kScriptFamily:
      f.setStyleHint(QFont::Cursive);
      break;
    case kDecorativeFamily:
      f.setStyleHint(QFont::Decorative);
      break;
    default:
      break;
  }
  f.setFixedPitch(fixed);
  // Negative heights are the characters' height, positive ones the cell's;
  // either is taken as the pixel size.
  f.setPixelSize(std::max(1, std::abs(static_cast<int>(d.height))));
  // Keeps the weight between 100 and 900, so an unset weight of 0 becomes 100.
  f.setWeight(static_cast<QFont::Weight>(std::clamp(static_cast<int>(d.weight), 100, 900)));
  return f;
}

ListFontDescription DescriptionFromFont(const QFont& font) {
  ListFontDescription d;
  // Describes the font actually matched on this desktop. It gives a pixel size even when the font
  // was chosen in points, where QFont::pixelSize() would return -1.
  const QFontInfo info(font);
  // Stored negative, meaning character height, and limited to 200 pixels: 13 becomes -13 and 500
  // becomes -200.
  d.height = static_cast<int16_t>(-std::clamp(info.pixelSize(), 1, 200));
  d.width = 0;
  d.weight = static_cast<uint16_t>(std::clamp(static_cast<int>(font.weight()), 100, 900));
  uint8_t family = 0;
  switch (font.styleHint()) {
    case QFont::Serif:
      family = kRomanFamily;
      break;
    case QFont::SansSerif:
      family = kSwissFamily;
      break;
    case QFont::TypeWriter:
    case QFont::Monospace:
      family = kModernFamily;
      break;
    case QFont::Cursive:
      family = kScriptFamily;
      break;
    case QFont::Decorative:
      family = kDecorativeFamily;
      break;
    default:
      // With no usable style hint, the family follows the matched font's pitch: modern for a fixed
      // one, otherwise none.
      family = info.fixedPitch() ? kModernFamily : 0;
      break;
  }
  // Joins the pitch in the low bits with the family in the high ones, the form that
  // FontFromDescription() takes apart with its two masks.
  d.pitchAndFamily = static_cast<uint8_t>((info.fixedPitch() ? kFixedPitch : kVariablePitch) | family);
  d.faceName = font.family().left(static_cast<qsizetype>(kMaxFaceName)).toStdString();
  return d;
}

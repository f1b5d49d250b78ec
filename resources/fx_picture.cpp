// Draws the about box's picture and writes it as FX_BMP: a device-independent
// bitmap (40-byte header, 8 bits per pixel, 301 x 185, a 256-colour table),
// the form the about box reads. Run at build time; the output is the only
// argument.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kWidth = 301;
constexpr int kHeight = 185;
constexpr int kRowBytes = (kWidth + 3) / 4 * 4;

struct Rgb {
  uint8_t r, g, b;
};

// Colour ranges of the table: the sky, iron, glowing metal and grass.
constexpr int kBlack = 0, kWhite = 1;
constexpr int kSky = 2, kSkyCount = 96;
constexpr int kIron = 98, kIronCount = 64;
constexpr int kGlow = 162, kGlowCount = 64;
constexpr int kGrass = 226, kGrassCount = 30;

std::array<Rgb, 256> palette;
std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight, 0);  // top row first

uint8_t mix(int a, int b, int step, int steps) { return static_cast<uint8_t>(a + (b - a) * step / (steps - 1)); }

void ramp(int first, int count, Rgb from, Rgb to) {
  for (int i = 0; i < count; ++i)
    palette[static_cast<size_t>(first + i)] = {mix(from.r, to.r, i, count), mix(from.g, to.g, i, count),
                                               mix(from.b, to.b, i, count)};
}

void put(int x, int y, int colour) {
  if (x >= 0 && x < kWidth && y >= 0 && y < kHeight)
    pixels[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)] = static_cast<uint8_t>(colour);
}

void box(int x, int y, int w, int h, int colour) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) put(i, j, colour);
}

// A box shaded from light at its top to dark at its bottom in one colour range.
void shadedBox(int x, int y, int w, int h, int first, int count, int light, int dark) {
  for (int j = 0; j < h; ++j) {
    int shade = light + (dark - light) * j / std::max(1, h - 1);
    for (int i = 0; i < w; ++i) put(x + i, y + j, first + std::clamp(shade, 0, count - 1));
  }
}

void frame(int x, int y, int w, int h, int colour) {
  box(x, y, w, 1, colour);
  box(x, y + h - 1, w, 1, colour);
  box(x, y, 1, h, colour);
  box(x + w - 1, y, 1, h, colour);
}

// A horizontal arrow of glowing metal, pointing right (+1) or left (-1).
void arrow(int x, int y, int length, int direction) {
  const int head = 12;
  for (int i = 0; i < length - head; ++i) {
    int tx = direction > 0 ? x + i : x + length - 1 - i;
    for (int j = -3; j <= 3; ++j) put(tx, y + j, kGlow + 40 - std::abs(j) * 8);
  }
  for (int i = 0; i < head; ++i) {
    int tx = direction > 0 ? x + length - head + i : x + head - 1 - i;
    int half = head - i;
    for (int j = -half; j <= half; ++j) put(tx, y + j, kGlow + 50 - std::abs(j) * 3);
  }
}

// Our own 5 x 7 letters for the name.
struct Glyph {
  char letter;
  const char* rows[7];
};
constexpr Glyph kGlyphs[] = {
    {'F', {"11111", "10000", "10000", "11110", "10000", "10000", "10000"}},
    {'E', {"11111", "10000", "10000", "11110", "10000", "10000", "11111"}},
    {'R', {"11110", "10001", "10001", "11110", "10100", "10010", "10001"}},
    {'I', {"01110", "00100", "00100", "00100", "00100", "00100", "01110"}},
    {'X', {"10001", "10001", "01010", "00100", "01010", "10001", "10001"}},
};

void letter(char c, int x, int y, int scale) {
  for (const Glyph& g : kGlyphs) {
    if (g.letter != c) continue;
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col) {
        if (g.rows[row][col] != '1') continue;
        // A dark shadow down and right, then the letter in brushed iron.
        box(x + col * scale + 2, y + row * scale + 2, scale, scale, kBlack);
        for (int j = 0; j < scale; ++j) {
          int shade = kIronCount - 1 - (row * scale + j) * (kIronCount - 16) / (7 * scale);
          for (int i = 0; i < scale; ++i) put(x + col * scale + i, y + row * scale + j, kIron + shade);
        }
      }
  }
}

void draw() {
  palette[kBlack] = {0, 0, 0};
  palette[kWhite] = {255, 255, 255};
  ramp(kSky, kSkyCount, {12, 22, 64}, {70, 150, 190});
  ramp(kIron, kIronCount, {36, 38, 46}, {228, 230, 238});
  ramp(kGlow, kGlowCount, {110, 32, 8}, {255, 214, 96});
  ramp(kGrass, kGrassCount, {22, 70, 30}, {96, 170, 80});

  const int ground = 150;
  for (int y = 0; y < ground; ++y) box(0, y, kWidth, 1, kSky + y * (kSkyCount - 1) / (ground - 1));
  for (int y = ground; y < kHeight; ++y) box(0, y, kWidth, 1, kGrass + (kHeight - 1 - y) * (kGrassCount - 1) / (kHeight - ground));
  // A few stars in the dark part of the sky.
  const int stars[][2] = {{14, 9}, {52, 22}, {96, 6}, {160, 14}, {210, 5}, {262, 19}, {288, 8}, {131, 30}, {30, 40}, {276, 44}};
  for (const auto& s : stars) put(s[0], s[1], kWhite);

  const char* name = "FERRIX";
  const int scale = 5, advance = 6 * scale;
  const int nameWidth = 6 * advance - scale;
  for (int i = 0; name[i]; ++i) letter(name[i], (kWidth - nameWidth) / 2 + i * advance, 20, scale);

  // The desktop computer on the left: a monitor on a stand.
  shadedBox(26, 78, 74, 54, kIron, kIronCount, 50, 20);
  frame(26, 78, 74, 54, kBlack);
  box(32, 84, 62, 40, kSky + 4);
  for (int line = 0; line < 5; ++line) box(37, 89 + line * 7, 20 + (line * 13) % 32, 3, kGlow + 60);
  shadedBox(55, 132, 16, 8, kIron, kIronCount, 30, 14);
  shadedBox(40, 140, 46, 6, kIron, kIronCount, 40, 16);
  frame(40, 140, 46, 6, kBlack);

  // The server on the right: a tower with drive bays and lights.
  shadedBox(214, 62, 56, 86, kIron, kIronCount, 56, 18);
  frame(214, 62, 56, 86, kBlack);
  for (int bay = 0; bay < 4; ++bay) {
    shadedBox(221, 70 + bay * 15, 42, 10, kIron, kIronCount, 18, 30);
    frame(221, 70 + bay * 15, 42, 10, kBlack);
    box(257, 73 + bay * 15, 3, 3, kGlow + (bay % 2 ? 63 : 30));
  }
  box(236, 134, 12, 6, kBlack);

  // Files going both ways between them.
  arrow(112, 94, 90, +1);
  arrow(112, 118, 90, -1);
}

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return 2;
  }
  draw();
  std::vector<uint8_t> dib;
  put32(dib, 40);                    // header size
  put32(dib, kWidth);
  put32(dib, kHeight);               // positive: the bottom row comes first
  put16(dib, 1);                     // planes
  put16(dib, 8);                     // bits per pixel
  put32(dib, 0);                     // no compression
  put32(dib, kRowBytes * kHeight);
  put32(dib, 2835);                  // 72 dots per inch
  put32(dib, 2835);
  put32(dib, 256);                   // colours used
  put32(dib, 0);
  for (const Rgb& c : palette) {
    dib.push_back(c.b);
    dib.push_back(c.g);
    dib.push_back(c.r);
    dib.push_back(0);
  }
  for (int y = kHeight - 1; y >= 0; --y) {
    for (int x = 0; x < kWidth; ++x) dib.push_back(pixels[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)]);
    for (int pad = kWidth; pad < kRowBytes; ++pad) dib.push_back(0);
  }
  FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  bool ok = std::fwrite(dib.data(), 1, dib.size(), f) == dib.size();
  ok = std::fclose(f) == 0 && ok;
  return ok ? 0 : 1;
}

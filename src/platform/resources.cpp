// The registry of the program's own bitmaps and icons, and image file reading.
#include "platform/resources.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/gdi_internal.h"

namespace platform {
namespace {

// The largest byte count any decoder here accepts: 256 MiB.
constexpr size_t kMaxImageBytes = 256u * 1024u * 1024u;
// The icon size used when FindIconResource is given no size.
constexpr int kStandardIconSize = 32;

// The program's own resources, guarded by mu. It holds one decoded bitmap per number, a list of
// icon pictures of different sizes per number, and the icon handle LoadIcon shares for a number.
// Registering or removing an icon drops its shared handle, so the next LoadIcon builds a new one.
struct ResourceStore {
  std::mutex mu;
  std::map<UINT, QImage> bitmaps;
  std::map<UINT, std::vector<QImage>> icons;
  std::map<UINT, HICON> shared;  // LoadIcon handles
};

// Allocated once and never deleted, so the store stays usable while static objects are destroyed
// at exit.
ResourceStore& S() {
  static ResourceStore* s = new ResourceStore;
  return *s;
}

// Reads four bytes little-endian: bytes 0x28, 0, 0, 0 give 40.
uint32_t Le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Writes v little-endian into b, which must already hold at + 4 bytes.
void PutLe32(QByteArray& b, int at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A bitmap without its file header (as a resource script stores it) gets one.
QByteArray WithFileHeader(const unsigned char* bytes, size_t size) {
  // Fewer than 16 bytes cannot hold the fields read below. The file header's pixel offset needs
  // the info header size plus the palette size, so both are worked out here.
  if (size < 16) return QByteArray();
  const uint32_t headerSize = Le32(bytes);
  // Only the known info header sizes are accepted; anything else is not treated as a headerless
  // bitmap.
  if (headerSize != 12 && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
      headerSize != 124) {
    return QByteArray();
  }
  uint32_t paletteBytes = 0;
  if (headerSize == 12) {
    const uint16_t bpp = static_cast<uint16_t>(bytes[10] | (bytes[11] << 8));
    // A 12-byte header uses 3-byte palette entries: 8 bits per pixel gives 3 << 8 = 768 bytes.
    if (bpp <= 8) paletteBytes = 3u << bpp;
  } else if (size >= 40) {
    const uint16_t bpp = static_cast<uint16_t>(bytes[14] | (bytes[15] << 8));
    const uint32_t compression = Le32(bytes + 16);
    uint32_t colours = Le32(bytes + 32);
    // Zero colours used means a full palette: 8 bits gives 256 entries of 4 bytes, 1024 bytes.
    if (colours == 0 && bpp <= 8) colours = 1u << bpp;
    if (colours > 256) return QByteArray();
    paletteBytes = colours * 4;
    if (headerSize == 40 && compression == 3) paletteBytes += 12;  // the colour masks
  }
  QByteArray file(14, '\0');
  file[0] = 'B';
  file[1] = 'M';
  // The size field is 14 plus the payload. The pixel offset is 14 plus header plus palette; for a
  // 40-byte header with a full 8-bit palette that is 14 + 40 + 1024 = 1078.
  PutLe32(file, 2, static_cast<uint32_t>(14 + size));
  PutLe32(file, 10, 14 + headerSize + paletteBytes);
  file.append(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
  return file;
}

int32_t Le32Signed(const unsigned char* p) { return static_cast<int32_t>(Le32(p)); }

// An uncompressed 24-bit or 8-bit palette bitmap file (what the program's own pictures and the
// button faces of the language libraries are), read directly: Qt's reader would first look through
// every image format the system has. Any other kind of bitmap gives a null image here and is left
// to Qt's reader.
QImage DecodePlainBitmap(const unsigned char* bytes, size_t size) {
  constexpr size_t kFileHeader = 14;
  // Needs a file header plus at least a 40-byte info header before any field is read.
  if (bytes == nullptr || size < kFileHeader + 40 || bytes[0] != 'B' || bytes[1] != 'M') return QImage();
  const unsigned char* info = bytes + kFileHeader;
  const uint32_t infoSize = Le32(info);
  const int32_t width = Le32Signed(info + 4);
  const int32_t height = Le32Signed(info + 8);
  const unsigned planes = info[12] | (info[13] << 8);
  const unsigned bpp = info[14] | (info[15] << 8);
  const uint32_t compression = Le32(info + 16);
  // Only uncompressed, single-plane images of 24 or 8 bits pass, and the info header must fit
  // inside the data.
  if (infoSize < 40 || infoSize > size - kFileHeader || planes != 1 || (bpp != 24 && bpp != 8) || compression != 0) {
    return QImage();
  }
  // A negative height marks rows stored top-down. Width and both signs of height are limited to
  // 32768.
  if (width <= 0 || width > 32768 || height == 0 || height < -32768 || height > 32768) return QImage();
  const size_t rows = static_cast<size_t>(height < 0 ? -static_cast<int64_t>(height) : height);
  // Rows are padded to 4 bytes: width 5 at 24 bits is 15 bytes, padded to 16.
  const size_t rowBytes = (static_cast<size_t>(width) * (bpp / 8) + 3) & ~size_t{3};
  const size_t offset = Le32(bytes + 10);
  const size_t paletteAt = kFileHeader + infoSize;
  // Dividing instead of multiplying rows by rowBytes keeps this check from overflowing. All rows
  // must lie between the offset and the end of the data.
  if (offset < paletteAt || offset > size || (size - offset) / rowBytes < rows) return QImage();
  QList<QRgb> palette;
  if (bpp == 8) {
    const uint32_t used = Le32(info + 32);
    // Zero means a full 256-entry palette, and the palette must end before the pixel data starts.
    const size_t colours = used == 0 ? 256 : used;
    if (colours > 256 || paletteAt + colours * 4 > offset) return QImage();
    for (size_t i = 0; i < colours; ++i) {
      const unsigned char* c = bytes + paletteAt + i * 4;
      // Palette entries are stored as blue, green, red, reserved.
      palette.push_back(qRgb(c[2], c[1], c[0]));
    }
  }
  QImage img(width, static_cast<int>(rows), bpp == 24 ? QImage::Format_RGB32 : QImage::Format_Indexed8);
  if (img.isNull()) return img;
  if (bpp == 8) img.setColorTable(palette);
  // A bottom-up file holds the last image row first, so data row 0 goes to the image's last scan
  // line.
  const bool bottomUp = height > 0;
  for (size_t row = 0; row < rows; ++row) {
    const unsigned char* src = bytes + offset + row * rowBytes;
    uchar* line = img.scanLine(static_cast<int>(bottomUp ? rows - 1 - row : row));
    if (bpp == 8) {
      for (int32_t x = 0; x < width; ++x) {
        if (src[x] >= palette.size()) return QImage();  // a colour the palette lacks: Qt's reader decides
      }
      // Index bytes are copied as they are; the colour table set above maps them to colours.
      std::memcpy(line, src, static_cast<size_t>(width));
    } else {
      auto* dst = reinterpret_cast<QRgb*>(line);
      // Each pixel is three bytes (blue, green, red), turned into an opaque RGB32 value.
      for (int32_t x = 0; x < width; ++x, src += 3) dst[x] = qRgb(src[2], src[1], src[0]);
    }
  }
  return img;
}

// Tries three readings in turn: a full bitmap file, the same bytes given a file header, then any
// format Qt's reader knows. The first image that decodes is returned.
QImage DecodeBitmap(const unsigned char* bytes, size_t size) {
  if (bytes == nullptr || size == 0 || size > kMaxImageBytes) return QImage();
  QImage img = DecodeBitmapFile(bytes, size);
  if (!img.isNull()) return img;
  QByteArray withHeader = WithFileHeader(bytes, size);
  if (!withHeader.isEmpty()) {
    img = DecodeBitmapFile(reinterpret_cast<const unsigned char*>(withHeader.constData()),
                           static_cast<size_t>(withHeader.size()));
    if (!img.isNull()) return img;
  }
  img.loadFromData(bytes, static_cast<qsizetype>(size));
  return img;
}

// Returns every picture the data holds, each in ARGB32. A bitmap gives one picture; other formats
// give up to 64.
std::vector<QImage> DecodeIcon(const unsigned char* bytes, size_t size) {
  std::vector<QImage> out;
  if (bytes == nullptr || size == 0 || size > kMaxImageBytes) return out;
  // A plain bitmap is one picture: it is read as bitmaps are, without asking every image format.
  // It carries no mask of its own: its magenta pixels, the key colour bitmaps are drawn with,
  // are the transparent ones, as an icon's masked pixels are.
  if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
    QImage img = DecodeBitmap(bytes, size);
    if (img.isNull()) return out;
    img = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < img.width(); ++x) {
        // Only the colour bits are compared, so a magenta pixel with any alpha becomes fully
        // transparent.
        if ((line[x] & 0xFFFFFFu) == 0xFF00FFu) line[x] = qRgba(0, 0, 0, 0);
      }
    }
    out.push_back(img);
    return out;
  }
  QByteArray data(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  // A reported count of 0 or less still gets one read attempt, and at most 64 pictures are read.
  const int count = std::min(reader.imageCount(), 64);
  for (int i = 0; i < std::max(1, count); ++i) {
    QImage img = reader.read();
    // Reading stops at the first picture that fails, keeping the ones read before it.
    if (img.isNull()) break;
    out.push_back(img.convertToFormat(QImage::Format_ARGB32));
  }
  return out;
}

// The image nearest a size: an exact match, else the smallest larger one, else the largest.
QImage Nearest(const std::vector<QImage>& images, int cx, int cy) {
  // For pictures 16, 32 and 48 wide asked for 24: there is no exact match, so the smallest larger
  // one, 32, is scaled down to 24. Asked for 64, none is larger, so 48 is scaled up.
  const QImage* best = nullptr;
  for (const QImage& img : images) {
    if (img.width() == cx && img.height() == cy) return img;
  }
  for (const QImage& img : images) {
    // "Smallest" is judged by width alone.
    if (img.width() >= cx && img.height() >= cy && (best == nullptr || img.width() < best->width())) best = &img;
  }
  if (best == nullptr) {
    for (const QImage& img : images) {
      if (best == nullptr || img.width() > best->width()) best = &img;
    }
  }
  if (best == nullptr) return QImage();
  if (best->width() == cx && best->height() == cy) return *best;
  return best->scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

// Accepts only data that starts with 'BM'. The plain reader is tried first and Qt's BMP reader
// second.
QImage DecodeBitmapFile(const unsigned char* bytes, size_t size) {
  if (bytes == nullptr || size < 2 || size > kMaxImageBytes || bytes[0] != 'B' || bytes[1] != 'M') return QImage();
  QImage img = DecodePlainBitmap(bytes, size);
  if (img.isNull()) img.loadFromData(bytes, static_cast<qsizetype>(size), "BMP");
  return img;
}

// A null image removes the number; any other image replaces an earlier bitmap for it.
void RegisterBitmapResource(UINT id, const QImage& image) {
  std::lock_guard<std::mutex> lock(S().mu);
  if (image.isNull()) S().bitmaps.erase(id);
  else S().bitmaps[id] = image;
}

// When the bytes do not decode, the store is left unchanged and false is returned.
bool RegisterBitmapResource(UINT id, const unsigned char* bmpBytes, size_t size) {
  QImage img = DecodeBitmap(bmpBytes, size);
  if (img.isNull()) return false;
  RegisterBitmapResource(id, img);
  return true;
}

// The image is copied out under the lock; QImage copies share pixel data until one is written.
bool FindBitmapResource(UINT id, QImage& image) {
  std::lock_guard<std::mutex> lock(S().mu);
  auto it = S().bitmaps.find(id);
  if (it == S().bitmaps.end()) return false;
  image = it->second;
  return true;
}

// Stores a single picture of one size. The shared LoadIcon handle for the number is dropped, so
// the new picture is used next time.
void RegisterIconResource(UINT id, const QImage& image) {
  std::lock_guard<std::mutex> lock(S().mu);
  if (image.isNull()) S().icons.erase(id);
  else S().icons[id] = {image.convertToFormat(QImage::Format_ARGB32)};
  S().shared.erase(id);
}

// Decoding happens before the lock is taken, so a slow decode does not hold up other lookups.
bool RegisterIconResource(UINT id, const unsigned char* bytes, size_t size) {
  std::vector<QImage> images = DecodeIcon(bytes, size);
  if (images.empty()) return false;
  std::lock_guard<std::mutex> lock(S().mu);
  S().icons[id] = images;
  S().shared.erase(id);
  return true;
}

bool FindIconResource(UINT id, QImage& image, int cx, int cy) {
  std::lock_guard<std::mutex> lock(S().mu);
  auto it = S().icons.find(id);
  if (it == S().icons.end() || it->second.empty()) return false;
  // Sizes above 1024 are capped at 1024; 0 or less means the standard 32.
  const int w = cx > 0 ? std::min(cx, 1024) : kStandardIconSize;
  const int h = cy > 0 ? std::min(cy, 1024) : kStandardIconSize;
  image = Nearest(it->second, w, h);
  return !image.isNull();
}

void UnregisterResource(UINT id) {
  std::lock_guard<std::mutex> lock(S().mu);
  S().bitmaps.erase(id);
  S().icons.erase(id);
  S().shared.erase(id);  // a handle given out stays valid
}

bool ReadImageFile(const CString& path, QImage& image) {
  // Only a regular file, and none larger than an image the program takes.
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes, static_cast<long long>(kMaxImageBytes)) || bytes.empty()) return false;
  // fromRawData does not copy, so bytes must outlive the decode, as it does here. The format is
  // judged from the content.
  QImage img = QImage::fromData(QByteArray::fromRawData(bytes.data(), static_cast<int>(bytes.size())));
  if (img.isNull()) return false;
  image = img;
  return true;
}

// Makes a new bitmap handle per call; null if the file is unreadable or not an image.
HBITMAP LoadImageFromFile(const CString& path) {
  QImage img;
  if (!ReadImageFile(path, img)) return nullptr;
  return HBitmapFromImage(img);
}

// Makes a new icon handle on each call, unlike LoadIcon, which shares one per number.
HICON LoadIconResource(UINT id, int cx, int cy) {
  QImage img;
  if (!FindIconResource(id, img, cx, cy)) return nullptr;
  return HIconFromImage(img);
}

}  // namespace platform

// hInstance is ignored: the program's icon registry answers for every handle, and every call with
// the same number returns the same handle.
HICON LoadIcon(HINSTANCE hInstance, UINT nIDResource) {
  (void)hInstance;
  auto& s = platform::S();
  {
    std::lock_guard<std::mutex> lock(s.mu);
    auto it = s.shared.find(nIDResource);
    if (it != s.shared.end()) return it->second;
  }
  // The icon is built outside the lock, so two threads may both build one. The second check below
  // keeps the first handle stored and destroys the extra one.
  HICON icon = platform::LoadIconResource(nIDResource, 0, 0);
  if (icon == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(s.mu);
  auto it = s.shared.find(nIDResource);
  if (it != s.shared.end()) {
    // Another thread stored a handle in the meantime. This one is discarded so every caller gets
    // the same handle.
    DestroyIcon(icon);
    return it->second;
  }
  if (platform::gdi::ObjectPtr o = platform::gdi::Lookup(icon)) o->stock = true;  // shared: never destroyed
  s.shared[nIDResource] = icon;
  return icon;
}

/*
 * Finds how long a sound file plays from its headers, without decoding the audio. The file is
 * tried as WAVE first and as Ogg Vorbis second, both on the same stream. No value comes back when
 * the file can't be opened or neither reader finds a length.
 */
#include "platform/sound_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace wz {
namespace {

uint32_t Le32(const char* p) {
  uint32_t v = 0;
  // The cast to an unsigned byte stops bytes from 0x80 up from sign-extending into the higher
  // bits.
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(p[i]);
  return v;
}
uint64_t Le64(const char* p) { return static_cast<uint64_t>(Le32(p + 4)) << 32 | Le32(p); }

// Length from the fmt and data chunks of a RIFF/WAVE file.
std::optional<float> WavLength(std::ifstream& in) {
  char riff[12];
  if (!in.seekg(0).read(riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0)
    return std::nullopt;
  uint32_t byteRate = 0;
  char head[8];
  while (in.read(head, 8)) {
    const uint32_t size = Le32(head + 4);
    if (std::memcmp(head, "fmt ", 4) == 0 && size >= 16) {
      char fmt[16];
      if (!in.read(fmt, 16)) return std::nullopt;
      byteRate = Le32(fmt + 8);
      // Chunks are padded to an even size: of an 18-byte fmt chunk 16 are read, so 2 are skipped.
      in.seekg(size - 16 + (size & 1), std::ios::cur);
    } else if (std::memcmp(head, "data", 4) == 0) {
      if (byteRate == 0) return std::nullopt;
      // 176400 bytes at 88200 bytes per second give 2 s.
      return static_cast<float>(static_cast<double>(size) / byteRate);
    } else {
      in.seekg(size + (size & 1), std::ios::cur);
    }
  }
  return std::nullopt;
}

// Length of an Ogg Vorbis file: the sample rate from the identification
// header on the first page, the sample count from the granule position of
// the last page.
std::optional<float> OggLength(std::ifstream& in, uintmax_t fileSize) {
  char page[27];
  if (!in.seekg(0).read(page, 27) || std::memcmp(page, "OggS", 4) != 0) return std::nullopt;
  const int segments = static_cast<uint8_t>(page[26]);
  char ident[16];
  // The segment table follows the 27-byte page header, and the first packet comes after it.
  if (!in.seekg(27 + segments).read(ident, 16) || ident[0] != 1 || std::memcmp(ident + 1, "vorbis", 6) != 0)
    return std::nullopt;
  const uint32_t rate = Le32(ident + 12);
  if (rate == 0) return std::nullopt;

  const uintmax_t tail = std::min<uintmax_t>(fileSize, 65536);
  std::vector<char> buf(tail);
  if (!in.seekg(static_cast<std::streamoff>(fileSize - tail))
           .read(buf.data(), static_cast<std::streamsize>(tail)))
    return std::nullopt;
  // Searches backwards for the last page; the first i tried is tail - 14, so the 8 bytes at i + 6
  // still fit.
  for (size_t i = tail >= 14 ? tail - 13 : 0; i-- > 0;) {
    if (std::memcmp(&buf[i], "OggS", 4) == 0)
      return static_cast<float>(static_cast<double>(Le64(&buf[i + 6])) / rate);
  }
  return std::nullopt;
}

}  // namespace

std::optional<float> SoundFileLength(const std::string& path) {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  std::ifstream in(path, std::ios::binary);
  if (ec || !in) return std::nullopt;
  std::optional<float> length = WavLength(in);
  if (!length) {
    // A failed read leaves the stream in a failed state, in which the next seek would fail too.
    in.clear();
    length = OggLength(in, size);
  }
  return length;
}

}  // namespace wz

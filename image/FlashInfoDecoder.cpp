/*
 * Decodes a flash info image and lists every way it departs from an image the import can make,
 * each finding tied to a byte offset. DecodeFlashInfoImage hands the bytes to a Checker, whose
 * single Run fills a DecodedImage. Run checks the size and the header, reads the records that lie
 * inside the data, checks the satellites, the TPs and the capacity, and finally checks that the
 * tail is zero. Checks only append findings, so decoding goes on past a fault, and even wrong
 * header counts still yield the records that fit.
 */
#include "image/FlashInfoDecoder.h"

#include <algorithm>
#include <cstring>

#include "image/FlashInfoImage.h"
#include "rules/channel_rules.h"

namespace {

class Checker {
 public:
  Checker(const std::uint8_t* data, std::size_t size, DecodedImage& image)
      : data_(data), size_(size), image_(image) {}

  void Run() {
    image_.size = size_;
    // A wrong size is only a finding. Decoding continues as long as the 32 header bytes are there.
    if (size_ != kFlashInfoImageSize) {
      Find(0, "the file has " + std::to_string(size_) + " bytes, not " +
                  std::to_string(kFlashInfoImageSize));
    }
    // Without a whole header, Load16 below would read past the data, so decoding stops here.
    if (size_ < kFlashInfoHeaderSize) {
      Find(0, "the file is too short for the 32-byte header");
      return;
    }
    image_.hasInfoMark = std::memcmp(data_, "info", 4) == 0;
    if (!image_.hasInfoMark) Find(0, "the file does not start with \"info\"");
    CheckZero(4, 16, "reserved header bytes");
    CheckZero(20, 32, "reserved header bytes");
    image_.satelliteCount = Load16(16);
    image_.tpCount = Load16(18);
    // Records are packed at 18 bytes per satellite and 4 per TP. For example, 2 satellites and 4
    // TPs end at 32 + 36 + 16 = 84.
    const std::size_t end =
        kFlashInfoHeaderSize + rules::RecordBytes(image_.satelliteCount, image_.tpCount);
    // Counts that run past offset 2016 give only a finding. ReadRecords still stops at the end of
    // the data.
    if (end > kFlashInfoImageSize - 32) {
      Find(16, "the header counts " + std::to_string(image_.satelliteCount) + " satellites and " +
                   std::to_string(image_.tpCount) + " TPs, whose records would run to offset " +
                   std::to_string(end) + ", past offset " +
                   std::to_string(kFlashInfoImageSize - 32));
    }
    ReadRecords();
    CheckSatellites();
    CheckTps();
    CheckCapacity();
    // The min keeps the start within the data, so a truncated file checks no tail.
    CheckZero(std::min(end, size_), size_, "bytes after the records");
  }

 private:
  // Little-endian. Each caller reads only header offsets, after Run has checked that the header is
  // complete.
  std::uint16_t Load16(std::size_t at) const {
    return static_cast<std::uint16_t>(data_[at] | (data_[at + 1] << 8));
  }

  void Find(std::size_t offset, std::string message) {
    image_.findings.push_back({offset, std::move(message)});
  }

  // Only the first non-zero byte of the range is reported. The bound on size_ keeps reads inside
  // the data when the range runs past it.
  void CheckZero(std::size_t from, std::size_t to, const char* what) {
    for (std::size_t i = from; i < to && i < size_; ++i) {
      if (data_[i] != 0) {
        Find(i, std::string(what) + " are not zero");
        return;
      }
    }
  }

  void ReadRecords() {
    // Stops at the first satellite record that would be cut off by the end of the data.
    for (std::size_t k = 0; k < image_.satelliteCount &&
                            image_.SatelliteOffset(k) + rules::kSatelliteRecordBytes <= size_;
         ++k) {
      SatelliteInfo s;
      std::memcpy(s.bytes.data(), data_ + image_.SatelliteOffset(k), s.bytes.size());
      image_.satellites.push_back(s);
    }
    // TP offsets follow all satelliteCount records, so a missing satellite means the TPs also lie
    // past the data, and none are read.
    if (image_.satellites.size() < image_.satelliteCount) return;
    for (std::size_t j = 0;
         j < image_.tpCount && image_.TpOffset(j) + rules::kTpRecordBytes <= size_; ++j) {
      TpInfo t;
      std::memcpy(t.bytes.data(), data_ + image_.TpOffset(j), t.bytes.size());
      image_.tps.push_back(t);
    }
  }

  void CheckRange(std::size_t offset, const std::string& what, int value,
                  const rules::ValueRange& range) {
    if (!range.Holds(value)) {
      Find(offset, what + " " + std::to_string(value) + " is outside " + std::to_string(range.low) +
                       " to " + std::to_string(range.high));
    }
  }

  void CheckSatellites() {
    std::size_t expectedIndex = 0;
    for (std::size_t k = 0; k < image_.satellites.size(); ++k) {
      const SatelliteInfo& s = image_.satellites[k];
      const std::size_t at = image_.SatelliteOffset(k);
      const std::string name = "satellite " + std::to_string(k + 1);
      CheckRange(at, name + ": local frequency 1", s.localFre1(), rules::kSatelliteLocalFre1);
      CheckRange(at + 2, name + ": local frequency 2", s.localFre2(), rules::kSatelliteLocalFre2);
      if (s.tpCount() > rules::kMaxTpsPerSatellite) {
        Find(at + 4, name + " has " + std::to_string(s.tpCount()) + " TPs, more than 20");
      }
      // last is one past the satellite's final TP. For example, tpIndex 4 with tpCount 3 covers
      // TPs 4 to 6, and last is 7.
      const std::size_t first = s.tpIndex(), last = first + s.tpCount();
      if (last > image_.tpCount) {
        Find(at + 4, name + ": its TPs " + std::to_string(first) + " to " +
                         std::to_string(last - 1) + " run past the " +
                         std::to_string(image_.tpCount) + " TPs of the file");
      }
      // expectedIndex is the furthest range end seen so far. A start before it is an overlap, and
      // a start after it leaves a gap. The first satellite is exempt because TPs before it are
      // leading ones, which CheckCapacity admits.
      if (k > 0 && first < expectedIndex) {
        Find(at + 4, name + ": its TPs overlap those of satellite " + std::to_string(k));
      } else if (k > 0 && first > expectedIndex) {
        Find(at + 4, "TPs " + std::to_string(expectedIndex) + " to " + std::to_string(first - 1) +
                         " belong to no satellite");
      }
      // Taking the max stops a satellite that overlaps and ends early from pulling the expected
      // start back.
      expectedIndex = std::max(expectedIndex, last);
    }
    if (image_.satellites.empty() && image_.tpCount > 0) {
      Find(18, "the file has TPs but no satellite, which the import never makes");
    }
    // TPs after the last range belong to no satellite.
    if (!image_.satellites.empty() && expectedIndex < image_.tpCount) {
      Find(image_.TpOffset(expectedIndex), "TPs " + std::to_string(expectedIndex) + " to " +
                                               std::to_string(image_.tpCount - 1) +
                                               " belong to no satellite");
    }
  }

  void CheckTps() {
    for (std::size_t j = 0; j < image_.tps.size(); ++j) {
      const TpInfo& t = image_.tps[j];
      const std::size_t at = image_.TpOffset(j);
      const std::string name = "TP " + std::to_string(j);
      // fre() masks bit 15 off, so the bit is tested on the raw high byte.
      if (t.bytes[1] & 0x80) Find(at + 1, name + ": bit 15 of its frequency word is set");
      CheckRange(at, name + ": frequency", t.fre(), rules::kTpFrequency);
      CheckRange(at + 2, name + ": symbol rate", t.symbolRate(), rules::kTpSymbolRate);
    }
  }

  // The import admits each record only while it fits, in the order the
  // rows came.
  void CheckCapacity() {
    // Leading TPs are fitted as if no satellite had been admitted yet (count 0). Each satellite is
    // then fitted, followed by its own TPs with k + 1 satellites admitted. The walk stops at the
    // first record that does not fit, so at most one capacity finding is made.
    const std::size_t leading = LeadingUnassignedTps(image_);
    for (std::size_t j = 0; j < leading && j < image_.tps.size(); ++j) {
      if (!rules::TpFits(0, j)) return Exceeded(image_.TpOffset(j));
    }
    for (std::size_t k = 0; k < image_.satellites.size(); ++k) {
      const std::size_t index = image_.satellites[k].tpIndex();
      if (!rules::SatelliteFits(k, index)) return Exceeded(image_.SatelliteOffset(k));
      for (std::size_t j = index; j < index + image_.satellites[k].tpCount(); ++j) {
        if (!rules::TpFits(k + 1, j)) return Exceeded(image_.TpOffset(j));
      }
    }
  }
  void Exceeded(std::size_t offset) {
    Find(offset,
         "the records go past what the import admits (18 per satellite + 4 per TP below 2000)");
  }

  const std::uint8_t* data_;
  std::size_t size_;
  DecodedImage& image_;
};

}  // namespace

DecodedImage DecodeFlashInfoImage(const std::uint8_t* data, std::size_t size) {
  DecodedImage image;
  Checker(data, size, image).Run();
  return image;
}

// With no satellites, every TP read is leading. Otherwise the first satellite's tpIndex is used,
// capped at the number of TPs actually read.
std::size_t LeadingUnassignedTps(const DecodedImage& image) {
  if (image.satellites.empty()) return image.tps.size();
  return std::min<std::size_t>(image.satellites.front().tpIndex(), image.tps.size());
}

/*
 * Translates between the CH9326 bridge's HID report descriptor and the report sizes used for it,
 * and packs UART bytes and UART settings into reports and back. reportSizesOf walks a descriptor's
 * items and sums report size times count for each Input, Output and Feature item. usableSizes
 * falls back to kAssumedSizes where that sum gives too little, and reportDescriptorFor builds a
 * descriptor that reportSizesOf reads back to the same sizes. reportPieces splits UART bytes by
 * the room one report leaves; outputReport and inputReport build each report as a count byte
 * followed by the data, and inputData and outputData unpack it. Written and feature reports carry
 * kReportId in front, read reports do not.
 */
#include "platform/Ch9326Report.h"

#include <algorithm>

namespace kesmo::ch9326 {

namespace {

enum ItemType : std::uint8_t { Main = 0, Global = 1, Local = 2 };
enum MainTag : std::uint8_t { Input = 0x8, Output = 0x9, Feature = 0xB };
enum GlobalTag : std::uint8_t {
    ReportSize = 0x7,
    ReportId = 0x8,
    ReportCount = 0x9,
    Push = 0xA,
    Pop = 0xB
};

struct Globals {
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
};

constexpr std::size_t kMaxPushes = 16;
// One byte past kLargestReport, in bits; totals saturate here so bytesOf can tell an oversized
// report (257 bytes) from one that fits, without overflow.
constexpr std::uint64_t kBitLimit = 8 * (kLargestReport + 1);

// Rounds up to whole bytes, e.g. 12 bits give 2; anything above kLargestReport gives 0, meaning no
// usable report.
std::size_t bytesOf(std::uint64_t bits) {
    const std::uint64_t bytes = (bits + 7) / 8;
    return bytes > kLargestReport ? 0 : static_cast<std::size_t>(bytes);
}

// The longest piece of UART bytes one report of that size carries.
std::size_t dataRoom(std::size_t reportSize) {
    // The count byte takes one byte and can name at most 255, so a 32-byte report carries 31
    // bytes, a 300-byte one 255, and sizes 0 and 1 carry none.
    return std::min<std::size_t>(reportSize > 0 ? reportSize - 1 : 0, 255);
}

} // namespace

std::optional<ReportSizes> reportSizesOf(std::span<const std::uint8_t> descriptor) {
    Globals globals;
    std::vector<Globals> pushed;
    std::uint64_t bits[3] = {0, 0, 0}; // input, output, feature
    std::size_t pos = 0;
    while (pos < descriptor.size()) {
        const std::uint8_t prefix = descriptor[pos++];
        // A long item gives its data size in the next byte, then a tag, then the data; it is
        // skipped whole, and a truncated one makes the descriptor malformed.
        if (prefix == 0xFE) { // long item: size, tag, data
            if (descriptor.size() - pos < 2) {
                return std::nullopt;
            }
            const std::size_t size = descriptor[pos];
            pos += 2;
            if (descriptor.size() - pos < size) {
                return std::nullopt;
            }
            pos += size;
            continue;
        }
        // A short item's low two bits give 0, 1, 2 or 4 data bytes, read little-endian, so 0x96
        // 0x20 0x01 sets a value of 0x120.
        const std::size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
        if (descriptor.size() - pos < size) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            value |= static_cast<std::uint32_t>(descriptor[pos + i]) << (8 * i);
        }
        pos += size;
        // Bits 2-3 are the item type and bits 4-7 the tag, e.g. 0x75 is a Global ReportSize and
        // 0x81 a Main Input.
        const auto type = static_cast<std::uint8_t>((prefix >> 2) & 3);
        const auto tag = static_cast<std::uint8_t>(prefix >> 4);
        if (type == Global) {
            switch (tag) {
            case ReportSize:
                globals.reportSize = value;
                break;
            case ReportCount:
                globals.reportCount = value;
                break;
            case ReportId:
                // Numbered reports are refused, as the header states.
                return std::nullopt;
            case Push:
                // Push and Pop save and restore report size and count; a seventeenth nested Push,
                // or a Pop with nothing saved, makes the descriptor malformed.
                if (pushed.size() == kMaxPushes) {
                    return std::nullopt;
                }
                pushed.push_back(globals);
                break;
            case Pop:
                if (pushed.empty()) {
                    return std::nullopt;
                }
                globals = pushed.back();
                pushed.pop_back();
                break;
            default:
                break;
            }
        } else if (type == Main && (tag == Input || tag == Output || tag == Feature)) {
            // Index as in bits; other Main items such as collections add nothing.
            const std::size_t which = tag == Input ? 0 : tag == Output ? 1 : 2;
            const std::uint64_t itemBits =
                static_cast<std::uint64_t>(globals.reportSize) * globals.reportCount;
            // Each kind's total is the sum of size times count over its items, capped at
            // kBitLimit; e.g. size 8 and count 32 add 256 bits, i.e. 32 bytes.
            bits[which] = std::min(bits[which] + std::min(itemBits, kBitLimit), kBitLimit);
        }
    }
    // A kind without items gives 0 bits, so an empty descriptor yields all zeros rather than
    // nothing.
    return ReportSizes{bytesOf(bits[0]), bytesOf(bits[1]), bytesOf(bits[2])};
}

ReportSizes usableSizes(std::span<const std::uint8_t> descriptor) {
    // Input and output need the count byte plus one data byte, so a declared 0 or 1 keeps the
    // assumed 32; any nonzero feature size is taken, even one below five that uartFeatureReport
    // then refuses.
    ReportSizes sizes = kAssumedSizes;
    if (const auto declared = reportSizesOf(descriptor)) {
        if (declared->input >= 2) {
            sizes.input = declared->input;
        }
        if (declared->output >= 2) {
            sizes.output = declared->output;
        }
        if (declared->feature > 0) {
            sizes.feature = declared->feature;
        }
    }
    return sizes;
}

std::vector<std::uint8_t> reportDescriptorFor(const ReportSizes& sizes) {
    std::vector<std::uint8_t> d = {
        0x06, 0xA0, 0xFF, // usage page, vendor defined
        0x09, 0x01,       // usage
        0xA1, 0x01,       // collection, application
    };
    // Each kind is declared with the prefix reportSizesOf reads as its Main item.
    const std::pair<std::size_t, std::uint8_t> items[] = {
        {sizes.input, 0x81}, {sizes.output, 0x91}, {sizes.feature, 0xB1}};
    for (const auto& [size, main] : items) {
        if (size == 0) {
            continue;
        }
        const auto count = static_cast<std::uint16_t>(size);
        // Per kind: ReportSize 8 bits (0x75 0x08) and a two-byte ReportCount (0x96) equal to the
        // size, so reportSizesOf reads back that many bytes.
        d.insert(d.end(), {0x09, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x96,
                           static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8),
                           main, 0x02});
    }
    d.push_back(0xC0); // end collection
    return d;
}

std::vector<std::uint8_t> descriptorOfReportLengths(std::size_t input, std::size_t output,
                                                    std::size_t feature) {
    const auto withoutId = [](std::size_t length) {
        // Drops the report id byte, e.g. 33 becomes 32; 0, 1 and lengths above kLargestReport + 1
        // become 0, declaring no such report.
        return length > 1 && length - 1 <= kLargestReport ? length - 1 : 0;
    };
    return reportDescriptorFor({withoutId(input), withoutId(output), withoutId(feature)});
}

std::vector<std::span<const std::uint8_t>> reportPieces(std::span<const std::uint8_t> bytes,
                                                        std::size_t reportSize) {
    std::vector<std::span<const std::uint8_t>> pieces;
    // Without this return the loop below would never advance. E.g. size 32 gives room 31, and 70
    // bytes become pieces of 31, 31 and 8; empty input gives no pieces.
    const std::size_t room = dataRoom(reportSize);
    if (room == 0) {
        return pieces;
    }
    for (std::size_t pos = 0; pos < bytes.size(); pos += room) {
        pieces.push_back(bytes.subspan(pos, std::min(room, bytes.size() - pos)));
    }
    return pieces;
}

std::vector<std::uint8_t> outputReport(std::span<const std::uint8_t> data, std::size_t reportSize) {
    // The report id, then reportSize bytes: the count at index 1, data from index 2, zeros after;
    // 40 bytes for size 32 keep the first 31.
    std::vector<std::uint8_t> wire(1 + reportSize, 0);
    wire[0] = kReportId;
    if (reportSize == 0) {
        return wire;
    }
    const std::size_t count = std::min(data.size(), dataRoom(reportSize));
    wire[1] = static_cast<std::uint8_t>(count);
    std::copy_n(data.begin(), count, wire.begin() + 2);
    return wire;
}

std::span<const std::uint8_t> inputData(std::span<const std::uint8_t> report) {
    if (report.empty()) {
        return {};
    }
    // The count is believed only as far as bytes were read: count 31 in a 10-byte read yields 9
    // bytes.
    const std::size_t count = std::min(static_cast<std::size_t>(report[0]), report.size() - 1);
    return report.subspan(1, count);
}

std::span<const std::uint8_t> outputData(std::span<const std::uint8_t> wireReport) {
    // Once the id is stripped, the rest has the read layout.
    if (wireReport.empty() || wireReport[0] != kReportId) {
        return {};
    }
    return inputData(wireReport.subspan(1));
}

std::vector<std::uint8_t> inputReport(std::span<const std::uint8_t> data, std::size_t reportSize) {
    // The outputReport layout without the id byte, since reads come without it.
    std::vector<std::uint8_t> report(reportSize, 0);
    if (reportSize == 0) {
        return report;
    }
    const std::size_t count = std::min(data.size(), dataRoom(reportSize));
    report[0] = static_cast<std::uint8_t>(count);
    std::copy_n(data.begin(), count, report.begin() + 1);
    return report;
}

std::optional<std::vector<std::uint8_t>> uartFeatureReport(const UartSettings& settings,
                                                           std::size_t featureSize) {
    if (featureSize < kUartCodes) {
        return std::nullopt;
    }
    // Codes follow the id in the rate call's argument order; bytes past the fifth stay zero when
    // the declared size is larger.
    std::vector<std::uint8_t> wire(1 + featureSize, 0);
    wire[0] = kReportId;
    wire[1] = settings.rate;
    wire[2] = settings.parity;
    wire[3] = settings.stop;
    wire[4] = settings.data;
    wire[5] = settings.interval;
    return wire;
}

std::optional<UartSettings> uartSettingsOf(std::span<const std::uint8_t> wireReport) {
    // Needs the id and all five codes; padding after them is ignored.
    if (wireReport.size() < 1 + kUartCodes || wireReport[0] != kReportId) {
        return std::nullopt;
    }
    return UartSettings{wireReport[1], wireReport[2], wireReport[3], wireReport[4], wireReport[5]};
}

} // namespace kesmo::ch9326

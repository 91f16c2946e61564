/*
 * Measures the Intel HEX importer against objcopy on the same files. An 8 MiB seeded random image
 * is turned into two HEX files by external tools. Each file is imported five times in this
 * process, and each round checks the bytes, takes the fastest time and the highest heap growth,
 * and converts the file back with objcopy for comparison. A last file puts one record and 64 MiB
 * of other characters on a single line, to show that line length costs no heap. Any failed step
 * clears measured and ends the run.
 */
#include <algorithm>
#include <fstream>
#include <iostream>

#include "BenchSupport.h"
#include "Benches.h"
#include "Device.h"
#include "DeviceData.h"
#include "HeapMeter.h"
#include "HexLineReader.h"
#include "ImportExportHex.h"
#include "OutputCapture.h"

namespace bench {

namespace {

// 8 MiB, used both for the image and for the map's program range.
const uint32_t ImageBytes = 8u << 20;
const int Rounds = 5;
// The importer's throughput must be at least this many times objcopy's.
const double Goal = 2.0;
// The importer's read buffer, and 1 KiB for the file name and the hash of the bytes read; no line is held on the heap.
const size_t HeapAllowance = HexLineReader::ChunkSize + 1024;
// Characters after the one record of the long-line file.
const size_t LongTail = 64u << 20;

struct HexFile {
    std::string label;
    std::string path;
};

// result stays -1 until the importer returns.
struct Import {
    int result = -1;
    double seconds = 0;
    size_t heapBeyondMap = 0;  // bytes taken from the heap during the import, at their peak
};

Import TimedImport(const std::string& path, DeviceData& map, Device& device)
{
    // The importer's own lines go where a redirected run would send them, and no buffer grows with them.
    std::ofstream sink("/dev/null");
    testsupport::OutputCapture discard(sink.rdbuf());
    HexImporter importer;
    Import import;
    // The importer is already constructed here, so its own allocations are not counted.
    // ResetHeapPeak makes the peak start from before, so the difference below is never negative.
    const size_t before = HeapInUse();
    ResetHeapPeak();
    const double started = SecondsNow();
    import.result = importer.ImportHexFile(path, &map, &device);
    import.seconds = SecondsNow() - started;
    import.heapBeyondMap = HeapPeak() - before;
    return import;
}

// Counts the characters between newlines, with any carriage return included: "ab\r\n" gives 3.
size_t LongestLine(const std::vector<uint8_t>& text)
{
    size_t longest = 0;
    size_t current = 0;
    for (uint8_t c : text) {
        current = c == '\n' ? 0 : current + 1;
        longest = std::max(longest, current);
    }
    return longest;
}

// The goal is met when the growth is at most HeapAllowance.
bool PrintMemoryFigure(const std::string& label, size_t heapBeyondMap, size_t longestLine)
{
    return PrintFigure("HEX import memory, " + label,
                       "heap taken during the import beyond the map's " + std::to_string(ImageBytes) +
                           "-byte buffer: " + std::to_string(heapBeyondMap) + " bytes (longest line " +
                           std::to_string(longestLine) + " bytes)",
                       "at most the " + std::to_string(HexLineReader::ChunkSize) + "-byte read buffer + 1024, " +
                           "whatever the length of a line",
                       heapBeyondMap <= HeapAllowance);
}

// On failure, prints the status and the tool's whole captured output.
bool Produced(const ChildRun& run, const std::string& what)
{
    if (run.status == 0)
        return true;
    std::cout << what << " failed (status " << run.status << "): " << run.out << std::endl;
    return false;
}

// Reads image.size() bytes from buffer, so the buffer must be at least that long, which the
// ImageBytes-long program range is.
bool SameBytes(const unsigned char* buffer, const std::vector<uint8_t>& image)
{
    return std::equal(image.begin(), image.end(), buffer);
}

void MeasureFile(const HexFile& file, const std::vector<uint8_t>& image, const std::string& folder, Outcome& outcome)
{
    DeviceData map;
    // One program range starting at 0 with ImageBytes bytes, so the whole image fits at its own
    // addresses.
    map.ranges.emplace_back(RangeProgram, 0, ImageBytes, ImageBytes);
    Device device(&map);
    const std::vector<uint8_t> text = ReadBytes(file.path);
    const std::string copyPath = folder + "/objcopy.bin";

    Import best;
    double objcopyBest = 0;
    for (int round = 0; round < Rounds; ++round) {
        const Import import = TimedImport(file.path, map, device);
        if (import.result != ImportSuccess || !SameBytes(map.ranges.front().buffer.get(), image)) {
            std::cout << file.label << ": the import gave " << import.result << " or other bytes" << std::endl;
            outcome.measured = false;
            return;
        }
        // Time takes the fastest round, while heap growth below takes the highest, so each figure
        // is the one most favourable to time and least favourable to memory.
        if (round == 0 || import.seconds < best.seconds)
            best.seconds = import.seconds;
        best.heapBeyondMap = std::max(best.heapBeyondMap, import.heapBeyondMap);

        // objcopy's time is its whole process, start included, as measured by olmusage.
        const ChildRun objcopy = RunChild({"objcopy", "-I", "ihex", "-O", "binary", file.path, copyPath});
        if (!Produced(objcopy, "objcopy -I ihex") || ReadBytes(copyPath) != image) {
            outcome.measured = false;
            return;
        }
        if (round == 0 || objcopy.wallSeconds < objcopyBest)
            objcopyBest = objcopy.wallSeconds;
    }

    // Decimal megabytes. For example, 20 MB of text read in 0.5 s is 40 MB/s; with objcopy at 1 s,
    // 20 MB/s, the ratio is 2.00 and the goal is just met.
    const double megabytes = static_cast<double>(text.size()) / 1e6;
    const double ours = megabytes / best.seconds;
    const double theirs = megabytes / objcopyBest;
    outcome.Count(PrintFigure("HEX import throughput, " + file.label + ", " + Fixed(megabytes, 1) + " MB of text",
                              "importer " + Fixed(ours, 1) + " MB/s, objcopy -I ihex -O binary " + Fixed(theirs, 1) +
                                  " MB/s: " + Fixed(ours / theirs, 2) + " x (best of " + std::to_string(Rounds) +
                                  " each)",
                              "at least " + Fixed(Goal, 1) + " x objcopy", ours >= Goal * theirs));

    outcome.Count(PrintMemoryFigure(file.label, best.heapBeyondMap, LongestLine(text)));
}

// One data record followed on its line by LongTail other characters: the record
// is stored, and the line costs no memory.
void MeasureLongLine(const std::string& folder, Outcome& outcome)
{
    const std::string path = folder + "/longline.hex";
    // 19 characters: four data bytes at address 0x10 with their checksum.
    const std::string record = ":040010001122334442";  // 11 22 33 44 at 0x10
    {
        std::ofstream file(path, std::ios::binary);
        // The end-of-file record follows on the next line, so the file is complete and only its
        // first line is long.
        file << record << std::string(LongTail, 'x') << "\n:00000001FF\n";
    }
    DeviceData map;
    map.ranges.emplace_back(RangeProgram, 0, ImageBytes, ImageBytes);
    Device device(&map);
    const Import import = TimedImport(path, map, device);
    const unsigned char* stored = map.ranges.front().buffer.get() + 0x10;
    // The first and last of the four bytes stand for the record having been stored at 0x10.
    if (import.result != ImportSuccess || stored[0] != 0x11 || stored[3] != 0x44) {
        std::cout << "long line: the import gave " << import.result << " or other bytes" << std::endl;
        outcome.measured = false;
        return;
    }
    outcome.Count(PrintMemoryFigure("one record and " + std::to_string(LongTail) + " characters more on its line",
                                    import.heapBeyondMap, record.size() + LongTail));
}

}  // namespace

Outcome RunHexImportBench(const std::string& folder)
{
    Outcome outcome;
    // A fixed seed gives the same image on every run.
    const std::vector<uint8_t> image = RandomBytes(ImageBytes, 0x5EED0001);
    const std::string binPath = folder + "/image.bin";
    WriteBytes(binPath, image);

    const HexFile records16{"16-byte records (objcopy -O ihex, CR LF)", folder + "/image16.hex"};
    const HexFile records32{"32-byte records (srec_cat, LF)", folder + "/image32.hex"};
    // srec_cat runs only if objcopy succeeded.
    if (!Produced(RunChild({"objcopy", "-I", "binary", "-O", "ihex", binPath, records16.path}), "objcopy -O ihex") ||
        !Produced(
            RunChild({"srec_cat", binPath, "-binary", "-o", records32.path, "-intel", "-Output_Block_Size", "32"}),
            "srec_cat")) {
        outcome.measured = false;
        return outcome;
    }
    for (const HexFile& file : {records16, records32}) {
        MeasureFile(file, image, folder, outcome);
        // Stops at the first file that could not be measured; the long-line file is tried only
        // after both.
        if (!outcome.measured)
            return outcome;
    }
    MeasureLongLine(folder, outcome);
    return outcome;
}

}  // namespace bench

// Feeds arbitrary bytes to the MPEG-4 re-layout reader and the chunk-offset rewrite: the scans must end,
// reads must stay inside what the source holds, and nothing may crash, whatever the atom sizes say.

#include "testing/audio/MemoryDataReader.h"
#include "M4AReader/AdjustedMoovAtom.h"
#include "M4AReader/M4AReader.h"

#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace sorvel::audio;

// Log lines (every out-of-bounds read logs one) would only slow the fuzzer down.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    spdlog::set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    auto source = std::make_shared<testing::MemoryDataReader>(bytes);
    M4AReader reader{source};

    // The presented file: read it front to back in chunks of a size taken from the input.
    const std::int64_t chunk = size > 0 ? 1 + data[0] * 61 : 4096;
    std::uint64_t position = 0;
    QByteArray presented;
    for (int i = 0; i < 100000; ++i) {
        const auto got = reader.read(position, chunk);
        if (!got)
            break;
        if (got->size() > chunk)
            std::abort();
        if (got->isEmpty())
            break;
        presented += *got;
        position += std::uint64_t(got->size());
    }
    if (presented.size() > bytes.size())
        std::abort(); // a re-layout never makes a file longer
    // A few reads at arbitrary places.
    for (std::size_t i = 1; i + 4 <= size && i < 64; i += 4) {
        const std::uint64_t at = (std::uint64_t(data[i]) << 16 | std::uint64_t(data[i + 1]) << 8 | data[i + 2]) % (size + 16);
        (void)reader.read(at, data[i + 3] * 17);
    }
    (void)reader.atoms();

    // The rewrite over the input taken as a movie atom.
    AdjustedMoovAtom moov{bytes, size > 1 ? std::int64_t(data[1]) * 1000 : 8, 0, UINT64_MAX};
    if (moov.size() != std::uint64_t(bytes.size()))
        std::abort();
    (void)moov.read(moov.size() / 2, 64);
    return 0;
}

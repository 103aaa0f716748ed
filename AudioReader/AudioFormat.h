#pragma once
// Which container ("file type") and codec ("format id") a source is built for, as the four-character
// codes the rest of the player uses to name them ('MPG3', 'flac', 'm4af'; '.mp3', 'flac', 'aac ', 'alac').

#include "AudioReader/Format.h"

#include <QString>

#include <cstdint>

namespace sorvel::audio {

/// The 32-bit value whose four bytes, most significant first, are the characters' ASCII codes.
constexpr std::uint32_t fourCharCode(const char (&code)[5])
{
    return (std::uint32_t(std::uint8_t(code[0])) << 24) | (std::uint32_t(std::uint8_t(code[1])) << 16)
           | (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

/// "'aac '" style text of a code, for log lines.
QString fourCharText(std::uint32_t code);

inline constexpr std::uint32_t kAudioFileMP3Type = fourCharCode("MPG3");
inline constexpr std::uint32_t kAudioFileFLACType = fourCharCode("flac");
inline constexpr std::uint32_t kAudioFileM4AType = fourCharCode("m4af");
inline constexpr std::uint32_t kAudioFileM4BType = fourCharCode("m4bf");
inline constexpr std::uint32_t kAudioFileMPEG4Type = fourCharCode("mp4f");

inline constexpr std::uint32_t kAudioFormatMPEGLayer3 = fourCharCode(".mp3");
inline constexpr std::uint32_t kAudioFormatFLAC = fourCharCode("flac");
inline constexpr std::uint32_t kAudioFormatMPEG4AAC = fourCharCode("aac ");
inline constexpr std::uint32_t kAudioFormatMPEG4AAC_HE = fourCharCode("aach");
inline constexpr std::uint32_t kAudioFormatMPEG4AAC_HE_V2 = fourCharCode("aacp");
inline constexpr std::uint32_t kAudioFormatAppleLossless = fourCharCode("alac");

/// A file type and a format id, in this order (the one case `coreAudio(fileType, formatId)`).
struct AudioFormat {
    std::uint32_t fileType = 0;
    std::uint32_t formatId = 0;

    static constexpr AudioFormat coreAudio(std::uint32_t fileType, std::uint32_t formatId) { return AudioFormat{fileType, formatId}; }

    /// mp3: 'MPG3'/'.mp3'; flac: 'flac'/'flac'; aac: 'm4af'/'aac '; alac: 'm4af'/'alac'.
    static constexpr AudioFormat forFormat(Format format)
    {
        switch (format) {
        case Format::Mp3: return coreAudio(kAudioFileMP3Type, kAudioFormatMPEGLayer3);
        case Format::Flac: return coreAudio(kAudioFileFLACType, kAudioFormatFLAC);
        case Format::Aac: return coreAudio(kAudioFileM4AType, kAudioFormatMPEG4AAC);
        case Format::Alac: return coreAudio(kAudioFileM4AType, kAudioFormatAppleLossless);
        }
        return {};
    }

    /// Whether sources of this format are read through the MPEG-4 re-layout reader.
    constexpr bool isMpeg4() const
    {
        return fileType == kAudioFileM4AType || fileType == kAudioFileM4BType || fileType == kAudioFileMPEG4Type;
    }

    friend constexpr bool operator==(const AudioFormat&, const AudioFormat&) = default;
};

} // namespace sorvel::audio

// The photograph decoders (VKRLib_ImageDecoder.h) and the JPEG and TIFF libraries under them
// live in the module libvkr_decode.so, loaded when the first photograph is opened: those
// libraries would otherwise load at every start of Velmora. Velmora's bundle carries the module
// beside the executable; the programs that link it (tests, benchmarks, the window pictures) use
// it as linked.
#pragma once

#include <cstdio>

class VKRLib_ImageDecoder;

inline constexpr const char* kDecodeModuleFile = "libvkr_decode.so";
inline constexpr const char* kDecodeModuleEntry = "velmora_decode_open";

// The module's entry: the decoder for the file at the UTF-8 path, opened as a regular file
// (taken over: closed with the decoder, or at once when there is none), with its header read;
// null as for VKRLib_ImageDecoder::Open.
using VKRLib_DecodeModuleOpen = VKRLib_ImageDecoder* (*)(const char* utf8Path, std::FILE* file);

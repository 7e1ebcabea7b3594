#pragma once

#include "base/cabinet_decoder.h"
#include "base/win32_handles.h"

#include <fdi.h>

// The decoder of cabinet.dll, loaded from the system folder only: the
// program runs elevated from a download folder, where a planted copy must
// never load. Looked up once, when the object is made; safe to use from
// both threads, each decoding with decoder state of its own.
class Win32CabinetDecoder final : public CabinetDecoder {
public:
    Win32CabinetDecoder();
    CabinetResult Decode(std::span<const std::uint8_t> cabinet, ByteSink& out) override;

private:
    using CreateFn = HFDI(DIAMONDAPI*)(PFNALLOC, PFNFREE, PFNOPEN, PFNREAD, PFNWRITE, PFNCLOSE, PFNSEEK, int, PERF);
    using CopyFn = BOOL(DIAMONDAPI*)(HFDI, char*, char*, int, PFNFDINOTIFY, PFNFDIDECRYPT, void*);
    using DestroyFn = BOOL(DIAMONDAPI*)(HFDI);

    UniqueModule m_module;
    CreateFn m_create = nullptr;
    CopyFn m_copy = nullptr;
    DestroyFn m_destroy = nullptr;
};

#include "base/cabinet_decoder_win32.h"

#include "base/cabinet_streams.h"

#include <cstdlib>

namespace {

// The callbacks carry no context of their own, and both threads may decode
// at once: the cabinet's "name" is the address of its reader, in hex, and
// every other handle is the address of the stream it stands for.
struct Decoding {
    MemoryReader reader;
    ByteSink& sink;
    std::size_t written = 0;
    int files = 0;
};

void* DIAMONDAPI Allocate(ULONG bytes)
{
    return std::malloc(bytes);
}

void DIAMONDAPI Free(void* memory)
{
    std::free(memory);
}

INT_PTR DIAMONDAPI Open(char* name, int, int)
{
    std::uintptr_t address = 0;
    for (; *name; ++name)
        address = address << 4 | static_cast<std::uintptr_t>(*name - 'a');
    auto* reader = reinterpret_cast<MemoryReader*>(address);
    reader->Seek(0, 0);
    return static_cast<INT_PTR>(address);
}

UINT DIAMONDAPI Read(INT_PTR handle, void* into, UINT count)
{
    return reinterpret_cast<MemoryReader*>(handle)->Read(into, count);
}

// The file's "handle" is the decoding itself.
UINT DIAMONDAPI Write(INT_PTR handle, void* bytes, UINT count)
{
    auto* decoding = reinterpret_cast<Decoding*>(handle);
    if (!decoding->sink.Write({static_cast<const std::uint8_t*>(bytes), count}))
        return static_cast<UINT>(-1);
    decoding->written += count;
    return count;
}

int DIAMONDAPI Close(INT_PTR)
{
    return 0;
}

LONG DIAMONDAPI Seek(INT_PTR handle, LONG offset, int origin)
{
    return reinterpret_cast<MemoryReader*>(handle)->Seek(offset, origin);
}

INT_PTR DIAMONDAPI Notify(FDINOTIFICATIONTYPE type, PFDINOTIFICATION notification)
{
    auto* decoding = static_cast<Decoding*>(notification->pv);
    switch (type) {
    case fdintCOPY_FILE:
        // One file per cabinet: a second one means it is not ours.
        if (++decoding->files != 1)
            return -1;
        return reinterpret_cast<INT_PTR>(decoding);
    case fdintCLOSE_FILE_INFO:
        return TRUE;
    case fdintPARTIAL_FILE:
    case fdintNEXT_CABINET:
        return -1;
    default:
        return 0;
    }
}

}  // namespace

Win32CabinetDecoder::Win32CabinetDecoder() : m_module(LoadSystemLibrary(L"cabinet.dll"))
{
    if (!m_module)
        return;
    m_create = Procedure<CreateFn>(m_module.Get(), "FDICreate");
    m_copy = Procedure<CopyFn>(m_module.Get(), "FDICopy");
    m_destroy = Procedure<DestroyFn>(m_module.Get(), "FDIDestroy");
}

CabinetResult Win32CabinetDecoder::Decode(std::span<const std::uint8_t> cabinet, ByteSink& out)
{
    CabinetResult result;
    if (!m_create || !m_copy || !m_destroy) {
        result.error = CabinetError::kNotLoaded;
        return result;
    }
    Decoding decoding{MemoryReader(cabinet), out};
    ERF erf = {};
    const HFDI fdi = m_create(Allocate, Free, Open, Read, Write, Close, Seek, cpuUNKNOWN, &erf);
    if (!fdi) {
        result.error = static_cast<std::uint32_t>(erf.erfOper);
        return result;
    }
    // The reader's address as the cabinet's name, one letter a hex digit.
    char name[2 * sizeof(std::uintptr_t) + 1];
    std::uintptr_t address = reinterpret_cast<std::uintptr_t>(&decoding.reader);
    for (int i = 2 * sizeof(std::uintptr_t) - 1; i >= 0; --i, address >>= 4)
        name[i] = static_cast<char>('a' + (address & 0xF));
    name[2 * sizeof(std::uintptr_t)] = '\0';
    char path[] = "";
    const BOOL copied = m_copy(fdi, name, path, 0, Notify, nullptr, &decoding);
    if (!copied)
        result.error = erf.erfOper != 0 ? static_cast<std::uint32_t>(erf.erfOper) : CabinetError::kNotOneFile;
    else if (decoding.files != 1)
        result.error = CabinetError::kNotOneFile;
    m_destroy(fdi);
    result.written = decoding.written;
    return result;
}

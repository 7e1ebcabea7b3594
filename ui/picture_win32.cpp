/*
 * Finds the RCDATA resource for a picture and decodes its cabinet into a buffer of the declared
 * size. It checks the result with PictureBitsOffset and copies the pixels into a new DIB section.
 */
#include "ui/picture_win32.h"

#include "base/cabinet_decoder.h"
#include "base/cabinet_streams.h"
#include "ui/picture.h"

#include <cstring>

UniqueGdiObject LoadPicture(const UiContext& context, int id)
{
    const HRSRC found = ::FindResourceW(context.hInstance, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10));  // RT_RCDATA
    const HGLOBAL loaded = found ? ::LoadResource(context.hInstance, found) : nullptr;
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data)
        return UniqueGdiObject();
    const std::span<const std::uint8_t> cabinet(static_cast<const std::uint8_t*>(data),
                                                ::SizeofResource(context.hInstance, found));
    // The decoded size declared by the cabinet; without it no buffer can be sized, so no picture
    // is returned.
    const std::optional<std::uint32_t> size = CabinetFileSize(cabinet);
    if (!size)
        return UniqueGdiObject();
    const DecodeBuffer bitmap = AllocateDecodeBuffer(*size);
    if (!bitmap)
        return UniqueGdiObject();
    const std::span<std::uint8_t> decoded(bitmap.get(), *size);
    BufferSink sink(decoded);
    const CabinetResult result = context.cabinets.Decode(cabinet, sink);
    const std::optional<std::size_t> bitsAt = PictureBitsOffset(decoded);
    // All three conditions must hold: the decode reports no error, it wrote exactly the declared
    // number of bytes, and the layout is valid.
    if (result.error != 0 || result.written != *size || !bitsAt)
        return UniqueGdiObject();
    void* bits = nullptr;
    // The decoded header is passed as the BITMAPINFO. A 24-bit bitmap needs no colour table, and
    // the pixels are copied into the section's own memory afterwards.
    UniqueGdiObject picture(::CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(bitmap.get()),
                                               DIB_RGB_COLORS, &bits, nullptr, 0));
    if (picture && bits)
        std::memcpy(bits, bitmap.get() + *bitsAt, *size - *bitsAt);
    return picture;
}

// The control does not take ownership of the bitmap, so the caller must keep the picture alive
// while it is shown.
void ShowPicture(HWND dialog, int controlId, const UniqueGdiObject& picture)
{
    // SendDlgItemMessageW would be one import more.
    ::SendMessageW(::GetDlgItem(dialog, controlId), STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture.Get()));
}

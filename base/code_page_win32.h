/*
 * The CodePage that converts through the calling thread's ANSI code page.
 */
#pragma once

#include "base/code_page.h"

class ThreadCodePage final : public CodePage {
public:
    std::string ToAnsi(std::wstring_view text) const override;
    std::wstring FromAnsi(std::string_view text) const override;
};

// Character types and the export macro shared by every header of the library.
#ifndef DUVURO_GUTYPES_H
#define DUVURO_GUTYPES_H

#include <cstddef>
#include <cstdint>

// Library text is UTF-16 on every platform; narrow text is bytes.
typedef char16_t GWCHAR;
typedef char GACHAR;

// The program exports the library it is linked with, so every public class
// and function carries this mark.
#if defined(_WIN32)
#define DUVURO_API __declspec(dllexport)
#else
#define DUVURO_API __attribute__((visibility("default")))
#endif

#endif

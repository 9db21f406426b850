// The option scanner: one algorithm over an argument accessor, shared by the
// argument-vector and the string-array families.
#include "duvuro/gugetopt.h"

#include <cstdarg>
#include <utility>

#include "duvuro/guwstr.h"
#include "duvuro/os/guos.h"

int gu_optind = 1;
int gu_opterr = 1;
int gu_optopt = '?';
const GWCHAR* gu_optarg = nullptr;

namespace {

enum Ordering { RequireOrder = 0, Permute = 1, ReturnInOrder = 2 };

gu_getopt_data g_vectorState = {1, 1, '?', nullptr, 0, nullptr, Permute, 0, 1, 1};
gu_getopt_data g_arrayState = {0, 1, '?', nullptr, 0, nullptr, Permute, 0, 0, 0};

void ConsoleSink(const GWCHAR* text, size_t length) { duvuro::os::ConsoleWrite(duvuro::os::Stream::Err, text, length); }

duvuro::detail::GetoptMessageSink g_sink = ConsoleSink;

// Builds one message; Emit hands it to the sink whole. A message that
// cannot get its memory comes out shorter, never as an exception.
class Message {
public:
    void Add(const GWCHAR* format, ...)
    {
        va_list args;
        va_start(args, format);
        GuString piece;
        piece.FormatV(format, args);
        va_end(args);
        m_text += piece;
    }
    void Emit() const { g_sink(m_text, size_t(m_text.GetLength())); }

private:
    GuString m_text;
};

// The elements being scanned, whichever family holds them.
class ArgumentList {
public:
    virtual ~ArgumentList() = default;
    virtual const GWCHAR* At(int i) const = 0;
    virtual void Exchange(int i, int j) = 0;
    // The name that messages begin with.
    virtual const GWCHAR* ProgramName() const = 0;
};

class VectorArguments final : public ArgumentList {
public:
    explicit VectorArguments(GWCHAR** argv) : m_argv(argv) {}
    const GWCHAR* At(int i) const override { return m_argv[i]; }
    void Exchange(int i, int j) override { std::swap(m_argv[i], m_argv[j]); }
    const GWCHAR* ProgramName() const override { return m_argv[0]; }

private:
    GWCHAR** m_argv;
};

class ArrayArguments final : public ArgumentList {
public:
    explicit ArrayArguments(GuTemplateArray<GuString, GuCRTAllocator>* args) : m_args(args) {}
    const GWCHAR* At(int i) const override { return (*m_args)[size_t(i)]; }
    // Exchanging the strings moves no text: nothing is allocated, a
    // permutation cannot fail halfway, and gu_optarg handed out earlier
    // stays valid.
    void Exchange(int i, int j) override { (*m_args)[size_t(i)].Swap((*m_args)[size_t(j)]); }
    // The array has no program name: its first element stands in.
    const GWCHAR* ProgramName() const override { return (*m_args)[0]; }

private:
    GuTemplateArray<GuString, GuCRTAllocator>* m_args;
};

// How a long option was written, which decides the wording of messages and
// who moves past the element.
enum class LongForm { DoubleDash, SingleDash, AfterW };

class Scanner {
public:
    Scanner(gu_getopt_data& d, ArgumentList& args, int argc, const GWCHAR* optstring, const gu_option* longopts,
            int* longindex, bool longOnly)
        : d(d),
          m_args(args),
          m_argc(argc),
          m_optstring(optstring),
          m_longopts(longopts),
          m_longindex(longindex),
          m_longOnly(longOnly)
    {
    }

    // Reads the leading mode characters of optstring; orders the scan only
    // when the state is being initialised.
    void ReadModes(bool initialising)
    {
        if (initialising) {
            d.first_nonopt = d.last_nonopt = d.optind;
            d.nextchar = nullptr;
            d.posixly_correct = duvuro::os::EnvGet(u"POSIXLY_CORRECT", nullptr) ? 1 : 0;
            if (*m_optstring == u'-')
                d.ordering = ReturnInOrder;
            else if (*m_optstring == u'+')
                d.ordering = RequireOrder;
            else
                d.ordering = d.posixly_correct ? RequireOrder : Permute;
            d.initialized = 1;
        }
        // Stripped on every call, not only the first: a later call would
        // otherwise take '+' or '-' for an option character.
        if (*m_optstring == u'-' || *m_optstring == u'+')
            ++m_optstring;
        m_silent = *m_optstring == u':';
        m_printErrors = d.opterr != 0 && !m_silent;
    }

    int Next()
    {
        if (!d.nextchar || !*d.nextchar) {
            d.nextchar = nullptr;
            int result;
            if (NextElement(&result))
                return result;
        }
        return ShortOption();
    }

private:
    static bool IsNonOption(const GWCHAR* s) { return s[0] != u'-' || s[1] == 0; }

    // Moves the skipped non-options [first_nonopt, last_nonopt) behind the
    // options [last_nonopt, optind) that followed them, by exchanging blocks
    // of equal length until both are in place; each block keeps its order.
    void ExchangeBlocks()
    {
        int bottom = d.first_nonopt;
        int middle = d.last_nonopt;
        int top = d.optind;
        while (top > middle && middle > bottom) {
            int lower = middle - bottom;
            int upper = top - middle;
            if (upper > lower) {
                // The lower block goes to the top, where it belongs; what
                // it displaced is rotated with the rest of the upper block.
                for (int i = 0; i < lower; ++i)
                    m_args.Exchange(bottom + i, top - lower + i);
                top -= lower;
            } else {
                // The upper block goes to the bottom, where it belongs.
                for (int i = 0; i < upper; ++i)
                    m_args.Exchange(bottom + i, middle + i);
                bottom += upper;
            }
        }
        d.first_nonopt += d.optind - d.last_nonopt;
        d.last_nonopt = d.optind;
    }

    // Finds the next option element and starts on it: true with the call's
    // result, false when short options are to be read from it. (Mended: the
    // result and this choice used to share one int, so a long option whose
    // val was -2 or -1 was taken for the choice.)
    bool NextElement(int* result)
    {
        if (d.last_nonopt > d.optind)
            d.last_nonopt = d.optind;
        if (d.first_nonopt > d.optind)
            d.first_nonopt = d.optind;

        if (d.ordering == Permute) {
            if (d.first_nonopt != d.last_nonopt && d.last_nonopt != d.optind)
                ExchangeBlocks();
            else if (d.last_nonopt != d.optind)
                d.first_nonopt = d.optind;
            while (d.optind < m_argc && IsNonOption(m_args.At(d.optind)))
                ++d.optind;
            d.last_nonopt = d.optind;
        }

        if (d.optind < m_argc && GuWcsCmp(m_args.At(d.optind), u"--") == 0) {
            ++d.optind;
            if (d.first_nonopt != d.last_nonopt && d.last_nonopt != d.optind)
                ExchangeBlocks();
            else if (d.first_nonopt == d.last_nonopt)
                d.first_nonopt = d.optind;
            d.last_nonopt = m_argc;
            d.optind = m_argc;
        }

        // At or beyond the end: an index that a caller set past the end is
        // never read from.
        if (d.optind >= m_argc) {
            if (d.first_nonopt != d.last_nonopt)
                d.optind = d.first_nonopt;
            *result = -1;
            return true;
        }

        const GWCHAR* element = m_args.At(d.optind);
        if (IsNonOption(element)) {
            if (d.ordering == RequireOrder) {
                *result = -1;
                return true;
            }
            d.optarg = element;
            ++d.optind;
            *result = 1;
            return true;
        }

        if (m_longopts) {
            if (element[1] == u'-') {
                d.nextchar = element + 2;
                return LongOption(LongForm::DoubleDash, element, result);
            }
            if (m_longOnly && (element[2] || !GuWcsChr(m_optstring, element[1]))) {
                d.nextchar = element + 1;
                if (LongOption(LongForm::SingleDash, element, result))
                    return true;
            }
        }
        d.nextchar = element + 1;
        return false;
    }

    static bool SameMeaning(const gu_option& a, const gu_option& b)
    {
        return a.has_arg == b.has_arg && a.flag == b.flag && a.val == b.val;
    }

    // Matches d.nextchar (up to an '=') against the table. element is the
    // element the text came from. True with the call's result in *result;
    // false only for a single-dash element that is to be read as short
    // options instead.
    bool LongOption(LongForm form, const GWCHAR* element, int* result)
    {
        const GWCHAR* text = d.nextchar;
        const GWCHAR* end = text;
        while (*end && *end != u'=')
            ++end;
        size_t length = size_t(end - text);
        // A "-W" text was moved past when it was taken; a "--" or "-"
        // element is moved past here.
        int step = form == LongForm::AfterW ? 0 : 1;

        int found = -1;
        for (int i = 0; m_longopts[i].name; ++i) {
            if (GuWcsLen(m_longopts[i].name) == length && GuWcsNCmp(m_longopts[i].name, text, length) == 0) {
                found = i;
                break;
            }
        }
        if (found < 0) {
            bool ambiguous = false;
            for (int i = 0; m_longopts[i].name; ++i) {
                if (GuWcsNCmp(m_longopts[i].name, text, length) != 0)
                    continue;
                if (found < 0)
                    found = i;
                else if (m_longOnly || !SameMeaning(m_longopts[found], m_longopts[i]))
                    ambiguous = true;
            }
            if (ambiguous) {
                if (m_printErrors)
                    ReportAmbiguous(form, element, text, length, found);
                d.nextchar = nullptr;
                d.optind += step;
                d.optopt = 0;
                *result = '?';
                return true;
            }
        }

        if (found < 0) {
            if (form == LongForm::AfterW) {
                // No such long option: the caller gets -W with its text.
                d.optarg = text;
                d.nextchar = nullptr;
                *result = u'W';
                return true;
            }
            if (form == LongForm::SingleDash && GuWcsChr(m_optstring, *text))
                return false;
            if (m_printErrors) {
                Message m;
                if (form == LongForm::DoubleDash)
                    m.Add(u"%s: unrecognized option '--%s'\n", m_args.ProgramName(), text);
                else
                    m.Add(u"%s: unrecognized option '%c%s'\n", m_args.ProgramName(), int(element[0]), text);
                m.Emit();
            }
            d.nextchar = nullptr;
            d.optind += step;
            d.optopt = 0;
            *result = '?';
            return true;
        }

        const gu_option& option = m_longopts[found];
        d.optind += step;
        d.nextchar = nullptr;
        if (*end) {
            if (!option.has_arg) {
                if (m_printErrors) {
                    Message m;
                    if (form == LongForm::DoubleDash)
                        m.Add(u"%s: option '--%s' doesn't allow an argument\n", m_args.ProgramName(), option.name);
                    else if (form == LongForm::SingleDash)
                        m.Add(u"%s: option '%c%s' doesn't allow an argument\n", m_args.ProgramName(), int(element[0]),
                              option.name);
                    else
                        m.Add(u"%s: option '-W %s' doesn't allow an argument\n", m_args.ProgramName(), option.name);
                    m.Emit();
                }
                d.optopt = option.val;
                *result = '?';
                return true;
            }
            d.optarg = end + 1;
        } else if (option.has_arg == 1) {
            if (d.optind >= m_argc) {
                if (m_printErrors) {
                    Message m;
                    if (form == LongForm::AfterW)
                        m.Add(u"%s: option '-W %s' requires an argument\n", m_args.ProgramName(), option.name);
                    else
                        m.Add(u"%s: option '--%s' requires an argument\n", m_args.ProgramName(), option.name);
                    m.Emit();
                }
                d.optopt = option.val;
                *result = m_silent ? ':' : '?';
                return true;
            }
            d.optarg = m_args.At(d.optind++);
        } else {
            d.optarg = nullptr;
        }
        if (m_longindex)
            *m_longindex = found;
        if (option.flag) {
            *option.flag = option.val;
            *result = 0;
        } else {
            *result = option.val;
        }
        return true;
    }

    // The candidates listed are the first prefix match and every later one
    // that made the text ambiguous, in table order.
    void ReportAmbiguous(LongForm form, const GWCHAR* element, const GWCHAR* text, size_t length, int first)
    {
        Message m;
        if (form == LongForm::AfterW) {
            m.Add(u"%s: option '-W %s' is ambiguous\n", m_args.ProgramName(), text);
            m.Emit();
            return;
        }
        m.Add(u"%s: option '%s' is ambiguous; possibilities:", m_args.ProgramName(), element);
        for (int i = first; m_longopts[i].name; ++i) {
            if (GuWcsNCmp(m_longopts[i].name, text, length) != 0)
                continue;
            if (i == first || m_longOnly || !SameMeaning(m_longopts[first], m_longopts[i]))
                m.Add(u" '--%s'", m_longopts[i].name);
        }
        m.Add(u"\n");
        m.Emit();
    }

    int ShortOption()
    {
        GWCHAR c = *d.nextchar++;
        const GWCHAR* spec = GuWcsChr(m_optstring, c);
        // The index moves on once the element's last character is taken.
        if (!*d.nextchar)
            ++d.optind;

        if (!spec || c == u':' || c == u';') {
            if (m_printErrors) {
                Message m;
                m.Add(u"%s: invalid option -- '%c'\n", m_args.ProgramName(), int(c));
                m.Emit();
            }
            d.optopt = c;
            FinishElementIfDone();
            return '?';
        }

        if (spec[0] == u'W' && spec[1] == u';' && m_longopts) {
            const GWCHAR* text;
            if (*d.nextchar) {
                text = d.nextchar;
                ++d.optind;
            } else if (d.optind >= m_argc) {
                return MissingArgument(c);
            } else {
                text = m_args.At(d.optind++);
            }
            d.nextchar = text;
            int result;
            LongOption(LongForm::AfterW, text, &result);
            return result;
        }

        if (spec[1] == u':') {
            if (*d.nextchar) {
                d.optarg = d.nextchar;
                ++d.optind;
            } else if (spec[2] == u':') {
                d.optarg = nullptr;
            } else if (d.optind >= m_argc) {
                return MissingArgument(c);
            } else {
                d.optarg = m_args.At(d.optind++);
            }
            d.nextchar = nullptr;
        }
        FinishElementIfDone();
        return c;
    }

    int MissingArgument(GWCHAR c)
    {
        if (m_printErrors) {
            Message m;
            m.Add(u"%s: option requires an argument -- '%c'\n", m_args.ProgramName(), int(c));
            m.Emit();
        }
        d.optopt = c;
        d.nextchar = nullptr;
        return m_silent ? ':' : '?';
    }

    // An element read to its end is let go of, so that the state never
    // keeps a pointer into an element the caller may free after the scan.
    void FinishElementIfDone()
    {
        if (d.nextchar && !*d.nextchar)
            d.nextchar = nullptr;
    }

    gu_getopt_data& d;
    ArgumentList& m_args;
    int m_argc;
    const GWCHAR* m_optstring;
    const gu_option* m_longopts;
    int* m_longindex;
    bool m_longOnly;
    bool m_silent = false;
    bool m_printErrors = false;
};

enum class Family { Vector, Array };

int Scan(Family family, gu_getopt_data& d, ArgumentList& args, int argc, const GWCHAR* optstring,
         const gu_option* longopts, int* longindex, bool longOnly)
{
    if (argc < 1)
        return -1;
    d.optind = gu_optind;
    d.opterr = gu_opterr;
    d.optarg = nullptr;
    // A negative index would be read from before the first element; it
    // restarts the scan as 0 does.
    if (d.optind < 0)
        d.optind = 0;

    bool initialising;
    if (family == Family::Vector) {
        initialising = d.optind == 0 || !d.initialized;
        if (d.optind == 0)
            d.optind = 1;
    } else {
        // Element 0 is an argument here, so 0 restarts only between
        // elements: inside element 0 the scan goes on.
        initialising = !d.initialized || (d.optind == 0 && !d.nextchar);
        if (!d.initialized)
            d.optind = 0;
    }

    Scanner scanner(d, args, argc, optstring ? optstring : u"", longopts, longindex, longOnly);
    scanner.ReadModes(initialising);
    int result = scanner.Next();

    gu_optind = d.optind;
    gu_optarg = d.optarg;
    gu_optopt = d.optopt;
    return result;
}

int ScanVector(int argc, GWCHAR** argv, const GWCHAR* optstring, const gu_option* longopts, int* longindex,
               bool longOnly)
{
    if (!argv)
        return -1;
    VectorArguments args(argv);
    return Scan(Family::Vector, g_vectorState, args, argc, optstring, longopts, longindex, longOnly);
}

int ScanArray(int argc, GuTemplateArray<GuString, GuCRTAllocator>* array, const GWCHAR* optstring,
              const gu_option* longopts, int* longindex, bool longOnly)
{
    if (!array)
        return -1;
    // A count beyond the array would be read past its end.
    if (argc > 0 && size_t(argc) > array->GetSize())
        argc = int(array->GetSize());
    ArrayArguments args(array);
    return Scan(Family::Array, g_arrayState, args, argc, optstring, longopts, longindex, longOnly);
}

} // namespace

int gu_getopt(int argc, GWCHAR** argv, const GWCHAR* optstring)
{
    return ScanVector(argc, argv, optstring, nullptr, nullptr, false);
}

int gu_getopt_long(int argc, GWCHAR** argv, const GWCHAR* optstring, const gu_option* longopts, int* longindex)
{
    return ScanVector(argc, argv, optstring, longopts, longindex, false);
}

int gu_getopt_long_only(int argc, GWCHAR** argv, const GWCHAR* optstring, const gu_option* longopts, int* longindex)
{
    return ScanVector(argc, argv, optstring, longopts, longindex, true);
}

int gustring_getopt(int argc, GuTemplateArray<GuString, GuCRTAllocator>* args, const GWCHAR* optstring)
{
    return ScanArray(argc, args, optstring, nullptr, nullptr, false);
}

int gustring_getopt_long(int argc, GuTemplateArray<GuString, GuCRTAllocator>* args, const GWCHAR* optstring,
                         const gu_option* longopts, int* longindex)
{
    return ScanArray(argc, args, optstring, longopts, longindex, false);
}

int gustring_getopt_long_only(int argc, GuTemplateArray<GuString, GuCRTAllocator>* args, const GWCHAR* optstring,
                              const gu_option* longopts, int* longindex)
{
    return ScanArray(argc, args, optstring, longopts, longindex, true);
}

namespace duvuro {
namespace detail {

GetoptMessageSink SetGetoptMessageSink(GetoptMessageSink sink)
{
    GetoptMessageSink previous = g_sink;
    g_sink = sink ? sink : ConsoleSink;
    return previous;
}

} // namespace detail
} // namespace duvuro

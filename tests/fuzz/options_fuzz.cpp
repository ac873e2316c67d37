// sorvane-cli's option parser over any arguments: it either throws the
// usage Error or gives options that are all in the table, and arguments that
// are the words it was given from the first that is no option on.
#include "cli/options.h"
#include "fuzz_target.h"
#include "text/error.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace sorvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The arguments, cut at zero bytes as a program gets them.
    std::vector<std::string> args(1);  // as after the program's name
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back().push_back(static_cast<char>(data[i]));
    }
    ParsedCommandLine parsed;
    try {
        parsed = ParseCommandLine(args);
    } catch (const Error&) {
        return 0;
    }
    const auto table = CliOptions();
    for (const auto& option : parsed.options) {
        const std::string& name = option.first;
        const auto known = std::find_if(table.begin(), table.end(), [&](const CliOption& row) {
            return row.name == name;
        });
        FUZZ_CHECK(known != table.end());
    }
    FUZZ_CHECK(parsed.arguments.size() <= args.size());
    FUZZ_CHECK(std::equal(parsed.arguments.begin(), parsed.arguments.end(),
                          args.end() - static_cast<std::ptrdiff_t>(parsed.arguments.size())));
    return 0;
}

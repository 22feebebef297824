/*
 * Word-wraps CLI11's help to kHelpWidth columns. Option and sub-command descriptions fill the
 * space right of a name column kNameColumn wide, and an app's own description uses the full width.
 * WrapText does the wrapping in every case, and the constructor sets the same column width that
 * the wrapping subtracts.
 */
#include "cli/HelpFormatter.h"

#include <sstream>

namespace cli {

namespace {

constexpr std::size_t kNameColumn = 26;

} // namespace

std::string WrapText(const std::string& text, std::size_t width)
{
    std::string wrapped;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!wrapped.empty())
            wrapped += '\n';
        std::istringstream words(line);
        std::size_t column = 0;
        for (std::string word; words >> word;) {
            // A word moves to a new line only when the line already holds something, so a word
            // longer than width stands alone and unbroken. With width 10, "aaaa bbbbbb" gives
            // 4+1+6=11>10, so "bbbbbb" starts a new line.
            if (column > 0 && column + 1 + word.size() > width) {
                wrapped += '\n';
                column = 0;
            } else if (column > 0) {
                wrapped += ' ';
                ++column;
            }
            wrapped += word;
            column += word.size();
        }
    }
    return wrapped;
}

HelpFormatter::HelpFormatter()
{
    column_width(kNameColumn);
}

std::string HelpFormatter::make_option_desc(const CLI::Option* option) const
{
    return WrapText(option->get_description(), kHelpWidth - kNameColumn);
}

std::string HelpFormatter::make_option_opts(const CLI::Option* option) const
{
    if (option->nonpositional())
        return CLI::Formatter::make_option_opts(option);
    // Positionals return no text here, so only their name shows in the name column.
    return {}; // the description says what it takes
}

std::string HelpFormatter::make_subcommand(const CLI::App* command) const
{
    std::stringstream out;
    CLI::detail::format_help(out, command->get_display_name(true),
                             WrapText(command->get_description(), kHelpWidth - kNameColumn),
                             kNameColumn);
    return out.str();
}

std::string HelpFormatter::make_description(const CLI::App* app) const
{
    const std::string description = app->get_description();
    if (description.empty())
        return {};
    // The blank line separates the description from the help that follows it.
    return WrapText(description, kHelpWidth) + "\n\n";
}

} // namespace cli

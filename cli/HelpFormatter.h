// The help text in 80 columns: option and sub-command descriptions wrapped beside a fixed name
// column, positionals named without a type ("SLOT", not "SLOT TEXT REQUIRED").
#pragma once

#include <string>

#include <CLI/CLI.hpp>

namespace cli {

constexpr std::size_t kHelpWidth = 80;

class HelpFormatter : public CLI::Formatter
{
public:
    HelpFormatter();

    std::string make_option_desc(const CLI::Option* option) const override;
    std::string make_option_opts(const CLI::Option* option) const override;
    std::string make_subcommand(const CLI::App* command) const override;
    std::string make_description(const CLI::App* app) const override;
};

// text broken into lines of at most width columns at its spaces (its own line breaks kept).
std::string WrapText(const std::string& text, std::size_t width);

} // namespace cli

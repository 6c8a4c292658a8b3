// tavimoor: `run` plays a content directory headless, `pack` builds one.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/Cli.h"
#include "app/Run.h"
#include "app/SurfaceReference.h"
#include "tools/Pack.h"

int main(int argc, char** argv) {
    using namespace tavimoor;
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        app::Command command = app::Parse(args);
        if (std::holds_alternative<app::HelpRequest>(command)) {
            std::fputs(app::kUsage, stdout);
            return 0;
        }
        if (std::holds_alternative<app::SurfaceRequest>(command)) {
            std::fputs(app::SurfaceReference().c_str(), stdout);
            return 0;
        }
        if (auto* pack = std::get_if<app::PackOptions>(&command)) {
            tools::Pack({pack->src, pack->out, pack->clean, pack->signKey});
            return 0;
        }
        return app::Run(std::get<app::RunOptions>(command));
    } catch (const std::exception& e) {
        // One line, whatever the message holds.
        std::string line = e.what();
        for (char& c : line)
            if (c == '\n' || c == '\r') c = ' ';
        std::fprintf(stderr, "tavimoor: %s\n", line.c_str());
        return 2;
    }
}

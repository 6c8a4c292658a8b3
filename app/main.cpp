// tavimoor: `run` plays a content directory headless, `pack` builds one, `new` writes a source
// tree, `surface` prints the script surface, `public-key` the public half of a signing key.
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Cli.h"
#include "app/Run.h"
#include "app/SurfaceReference.h"
#include "tools/NewProject.h"
#include "tools/Pack.h"
#include "tools/Signing.h"

// Parse yields a variant, and each branch below tests for one alternative and returns. Failures
// arrive as exceptions and leave through the single catch at the end, which prints to stderr, so
// stdout carries only what was asked for.
int main(int argc, char** argv) {
    using namespace tavimoor;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        // Nothing asked: the usage, as an error.
        std::fputs(app::Usage().c_str(), stderr);
        return app::kExitUsage;
    }
    try {
        app::Command command = app::Parse(args);
        if (auto* help = std::get_if<app::HelpRequest>(&command)) {
            std::fputs(app::Usage(help->command).c_str(), stdout);
            return app::kExitOk;
        }
        if (auto* surface = std::get_if<app::SurfaceRequest>(&command)) {
            if (surface->annotationsDir.empty()) std::fputs(app::SurfaceReference().c_str(), stdout);
            else app::WriteAnnotations(surface->annotationsDir);
            return app::kExitOk;
        }
        if (auto* pack = std::get_if<app::PackOptions>(&command)) {
            tools::Pack({pack->src, pack->out, pack->clean, pack->signKey});
            return app::kExitOk;
        }
        if (auto* key = std::get_if<app::PublicKeyRequest>(&command)) {
            // Declared outside the inner try so that only errors from the signer get the prefix.
            std::string hex;
            try {
                hex = tools::ManifestSigner(key->keyFile).PublicKeyHex();
            } catch (const std::runtime_error& e) {
                // The outer catch adds the program name, giving "tavimoor: public-key: " and the
                // reason.
                throw std::runtime_error(std::string("public-key: ") + e.what());
            }
            std::printf("%s\n", hex.c_str());
            return app::kExitOk;
        }
        if (auto* project = std::get_if<app::NewOptions>(&command)) {
            // Made before NewProject runs, so a failure to build the annotations leaves no
            // half-written tree.
            const app::SurfaceAnnotations annotations = app::Annotations();
            tools::NewProject(project->dir, {annotations.types, annotations.luacheckrc});
            std::printf("tavimoor: wrote a game source tree to %s; play it with\n"
                        "  tavimoor pack %s CONTENT && tavimoor run --content CONTENT\n",
                        project->dir.c_str(), project->dir.c_str());
            return app::kExitOk;
        }
        // Run options are the remaining case. A new alternative needs its own branch above, or
        // std::get throws bad_variant_access here.
        return app::Run(std::get<app::RunOptions>(command));
    } catch (const std::exception& e) {
        // One line, whatever the message holds.
        std::string line = e.what();
        // Line breaks become spaces, so "a\nb" prints as "a b".
        for (char& c : line)
            if (c == '\n' || c == '\r') c = ' ';
        std::fprintf(stderr, "tavimoor: %s\n", line.c_str());
        return app::kExitUsage;
    }
}

// bundletool: packs a folder into a content bundle and writes its manifest next to it.
#include <iostream>

#include <CLI/CLI.hpp>

#include "tools/bundle/bundle_builder.h"

// Turns command-line flags into BuildOptions, builds the bundle in memory, then writes it out; the
// exit code is 1 if writeBuilt returns a reason.
int main(int argc, char** argv) {
    CLI::App cli{"Packs a folder of scenes, models, textures and clips into a content bundle"};
    std::string in, out;
    tools::bundle::BuildOptions options;
    cli.add_option("--in", in, "the folder to pack")->required();
    cli.add_option("--out", out, "the bundle file; its manifest goes to the same name + .manifest")->required();
    // Repeated flags append to the vector in command-line order; with none given it stays empty,
    // which selects every scene by name.
    cli.add_option("--scene", options.scenes, "a scene path, in the order the bundle lists them (repeatable)");
    cli.add_option("--main", options.mainAsset, "the main asset (default: the first model)");
    // The macro returns from main on a parse error or --help, so nothing is built without both
    // required paths.
    CLI11_PARSE(cli, argc, argv);
    auto built = tools::bundle::buildFolder(in, options);
    if (auto err = tools::bundle::writeBuilt(built, out); !err.empty()) {
        std::cerr << "bundletool: " << err << "\n";
        return 1;
    }
    // The size counts the archive alone, not the manifest.
    std::cout << out << " " << built.archive.size() << " bytes, hash " << built.hashHex << "\n";
    return 0;
}

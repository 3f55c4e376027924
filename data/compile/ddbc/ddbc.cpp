// ddbc: compiles a definition-database source into a .b file.
//   ddbc -o output.b source.src
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "data/compile/ddbc/ddbc_core.h"

// Takes exactly "-o output source". Returns 2 on wrong usage and 1 when reading, compiling or
// writing fails.
int main(int argc, char** argv)
{
    if (argc != 4 || strcmp(argv[1], "-o") != 0) {
        fprintf(stderr, "usage: ddbc -o output.b source\n");
        return 2;
    }
    std::ifstream in(argv[3], std::ios::binary);
    if (!in) {
        fprintf(stderr, "ddbc: cannot read %s\n", argv[3]);
        return 1;
    }
    std::stringstream source;
    source << in.rdbuf();
    std::string bytes, errors;
    // On a compile failure the collected messages go to stderr and no output file is created or
    // changed.
    if (!ddbc::compile(source.str(), argv[3], bytes, errors)) {
        fputs(errors.c_str(), stderr);
        return 1;
    }
    // Writing to "output.tmp" and renaming it over the target means a failed write never leaves a
    // partial .b file; the temporary file is removed on failure.
    std::string temporary = std::string(argv[2]) + ".tmp";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    if (!out || rename(temporary.c_str(), argv[2]) != 0) {
        fprintf(stderr, "ddbc: cannot write %s\n", argv[2]);
        remove(temporary.c_str());
        return 1;
    }
    return 0;
}

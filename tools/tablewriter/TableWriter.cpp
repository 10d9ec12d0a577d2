// tablewriter: makes a table file from a CSV file with a typed header.
//   tablewriter input.csv output.dat

#include "TableFileWriter.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tablewriter input.csv output.dat\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "tablewriter: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    CTableFileWriter writer;
    std::string strError;
    if (!ReadTypedCsv(text.str(), writer, strError) || !writer.SaveToFile(argv[2], strError)) {
        std::fprintf(stderr, "tablewriter: %s: %s\n", argv[1], strError.c_str());
        return 1;
    }
    return 0;
}

// Printer selection from the command line: "-v" view file, "-h" host list,
// "-G" direct host, and the "-D" preselection of the interactive list and
// change commands. They fill the printer lists of the data model.
#pragma once


void TakePrinterSelection(int* argc, char** argv);
void TakeHostList(int* argc, char** argv, int from_list);
void TakeDirectHost(int* argc, char** argv);
int ReadViewFileOption(int* argc, char** argv, int header_only, char** server_name);
void ReadHostFileOption(int* argc, char** argv);
void TakeInteractiveSelection(int* argc, char** argv);

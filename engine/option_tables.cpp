// Option rows of the commands: flag, ParamList tag, value, kind (OptionKind,
// runtime/options.h), sub-list.
#include "engine/option_tables.h"

namespace {

using Row = OptionDescriptor;
using Kind = OptionKind;

// Rows shared between tables.
const Row rowC = {"-c", nullptr, nullptr, Kind::RequiredSwitch, nullptr};
// Shared by the mkvntdev and mkvntque tables, so changing its flag or tag changes both commands.
// The separate one-row descriptors further down do not follow such a change.
const Row rowDevice = {"-d", "device_name", nullptr, Kind::RequiredValue, nullptr};
// Has neither tag nor value. It sits in each of the three transport sub-lists and in the mkvntque
// table.
const Row rowPairs = {"-o", nullptr, nullptr, Kind::Pairs, nullptr};
// An all-null row of kind EndRow. Only the mkvntdev table holds it, just before the null pointer
// that ends that table.
const Row rowEnd = {nullptr, nullptr, nullptr, Kind::EndRow, nullptr};

// ---- mkvntdev -----------------------------------------------------------------
const Row serialPort = {"-p", "serial_device", nullptr, Kind::RequiredValue, nullptr};
const Row serialOther = {"-a", "other_serial_device", nullptr, Kind::Value, nullptr};
// Each row table is a null-terminated array of row pointers. The transport sub-lists reuse -p and
// -a, each time under a different tag.
const Row* const serialRows[] = {&serialPort, &serialOther, &rowPairs, nullptr};

const Row parallelPort = {"-p", "parallel_device", nullptr, Kind::RequiredValue, nullptr};
const Row parallelOther = {"-a", "other_parallel_device", nullptr, Kind::Value, nullptr};
const Row* const parallelRows[] = {&parallelPort, &parallelOther, &rowPairs, nullptr};

const Row networkHost = {"-h", "network_host", nullptr, Kind::RequiredValue, nullptr};
// Unlike the serial and parallel port rows, this -p row is a plain Value, so it is not marked
// required.
const Row networkPorts = {"-p", "veltor_ports", nullptr, Kind::Value, nullptr};
const Row* const networkRows[] = {&networkHost, &networkPorts, &rowPairs, nullptr};

// The three transport rows share the tag transport_type and differ in the value stored under it
// (serial, parallel or network) and in the sub-list they open. A -p inside that sub-list therefore
// lands under serial_device, parallel_device or veltor_ports.
const Row serial = {"-ser", "transport_type", "serial", Kind::SubList, serialRows};
const Row parallel = {"-par", "transport_type", "parallel", Kind::SubList, parallelRows};
const Row network = {"-net", "transport_type", "network", Kind::SubList, networkRows};
// -c and -d come first, then the three transport choices, then rowEnd.
const Row* const mkvntdevRows[] = {&rowC, &rowDevice, &serial, &parallel, &network, &rowEnd,
                                   nullptr};

// ---- mkvntque -----------------------------------------------------------------
const Row queueName = {"-q", "queue_name", nullptr, Kind::RequiredValue, nullptr};
const Row aliases = {"-a", "aliases_list", nullptr, Kind::Value, nullptr};
const Row description = {"-b", "printer_desc", nullptr, Kind::Value, nullptr};
// get_printer reads the pdd tag back from the page stack to find the printer definition file.
const Row pdd = {"-p", "pdd", nullptr, Kind::RequiredValue, nullptr};
const Row dataStream = {"-s", "ds_list", nullptr, Kind::RequiredValue, nullptr};
// Uses the shared rowDevice, so a queue's device lands under the same device_name tag that
// mkvntdev fills.
const Row* const mkvntqueRows[] = {&rowC, &queueName, &aliases, &description, &rowDevice,
                                   &pdd, &dataStream, &rowPairs, nullptr};

// ---- mkbootp ------------------------------------------------------------------
const Row hwaddr = {"-a", "bootp_hwaddr", nullptr, Kind::RequiredValue, nullptr};
const Row gateway = {"-g", "bootp_gateway", nullptr, Kind::RequiredValue, nullptr};
const Row subnet = {"-m", "bootp_subnet", nullptr, Kind::RequiredValue, nullptr};
// A row of its own, but with the same network_host tag as the network transport's -h, so both
// commands fill one node tag.
const Row bootpHost = {"-h", "network_host", nullptr, Kind::RequiredValue, nullptr};
const Row nettype = {"-t", "bootp_nettype", nullptr, Kind::RequiredValue, nullptr};
// Apart from the -c switch, every mkbootp option is RequiredValue.
const Row* const mkbootpRows[] = {&rowC, &hwaddr, &gateway, &subnet, &bootpHost, &nettype,
                                  nullptr};

// ---- lsvntprt -----------------------------------------------------------------
const Row* const emptyRows[] = {nullptr};
// A Switch row stores its fixed value, here interactive, under its tag. The next row does the same
// with colon under lsvntprt_output_type.
const Row interactive = {"-i", "interactive_tag", "interactive", Kind::Switch, nullptr};
const Row colon = {"-q", "lsvntprt_output_type", "colon", Kind::Switch, nullptr};
// The six display rows share lsvntprt_display_type and store verbose_list, ip_list, short_list,
// long_list, file_list or printer_list under it. They are EndingSwitch rather than Switch.
const Row verbose = {"-v", "lsvntprt_display_type", "verbose_list", Kind::EndingSwitch, nullptr};
const Row ipList = {"-d", "lsvntprt_display_type", "ip_list", Kind::EndingSwitch, nullptr};
const Row shortList = {"-s", "lsvntprt_display_type", "short_list", Kind::EndingSwitch, nullptr};
const Row longList = {"-l", "lsvntprt_display_type", "long_list", Kind::EndingSwitch, nullptr};
const Row fileList = {"-f", "lsvntprt_display_type", "file_list", Kind::EndingSwitch, nullptr};
const Row printerList = {"-L", "lsvntprt_display_type", "printer_list",
                         Kind::EndingSwitch, nullptr};
// The option sub-list that the lsvntprt -a row opens.
const Row* const listOptionRows[] = {&interactive, &colon,    &verbose,    &ipList,
                                     &shortList,   &longList, &fileList,   &printerList,
                                     nullptr};

// A SubList row with neither tag nor sub-list. Both the lsvntprt and chvntprt tables use it.
const Row interactiveD = {"-D", nullptr, nullptr, Kind::SubList, nullptr};
// At the top of lsvntprt, -R is an untagged OptionalValue. Inside the chvntprt settings sub-list,
// -R is instead the reset switch.
const Row refresh = {"-R", nullptr, nullptr, Kind::OptionalValue, nullptr};
// A HostList row without a tag, shared with chvntprt.
const Row hostList = {"-h", nullptr, nullptr, Kind::HostList, nullptr};
// Stores printer under adpt_or_pri_tag. Its sub-list emptyRows holds only the terminator, so it
// has no rows.
const Row printers = {"-p", "adpt_or_pri_tag", "printer", Kind::SubList, emptyRows};
// Stores adapter under the same tag as -p, so whichever of the two is given sets adpt_or_pri_tag.
// Its kind is SubListAlways, unlike -p.
const Row listAdapters = {"-a", "adpt_or_pri_tag", "adapter", Kind::SubListAlways, listOptionRows};
// The -D, -h and -p rows are shared with chvntprtRows.
const Row* const lsvntprtRows[] = {&interactiveD, &refresh, &hostList, &printers, &listAdapters,
                                   nullptr};

// ---- chvntprt -----------------------------------------------------------------
const Row contactName = {"-c", "adpt_contact_name", nullptr, Kind::Value, nullptr};
const Row contactLoc = {"-l", "adpt_contact_loc", nullptr, Kind::Value, nullptr};
// Each adapter setting is a plain Value stored under its own adpt_ tag.
const Row vntlink = {"-L", "adpt_vntlink_active", nullptr, Kind::Value, nullptr};
const Row ipx = {"-N", "adpt_ipx_active", nullptr, Kind::Value, nullptr};
const Row apple = {"-A", "adpt_apple_active", nullptr, Kind::Value, nullptr};
const Row tcpip = {"-P", "adpt_tcpip_active", nullptr, Kind::Value, nullptr};
const Row tcpipBootp = {"-B", "adpt_tcpip_bootp", nullptr, Kind::Value, nullptr};
const Row jobTimeout = {"-t", "adpt_job_timeout", nullptr, Kind::Value, nullptr};
const Row laa = {"-u", "adpt_LAA", nullptr, Kind::Value, nullptr};
// The only Switch in the settings list. It stores reset under reset_adapter.
const Row reset = {"-R", "reset_adapter", "reset", Kind::Switch, nullptr};
const Row* const settingRows[] = {&contactName, &contactLoc, &vntlink,    &ipx, &apple,
                                  &tcpip,       &tcpipBootp, &jobTimeout, &laa, &reset,
                                  nullptr};
// Same flag, tag, value and kind as listAdapters. Only the sub-list differs, opening the settings
// rows instead of the display options.
const Row changeAdapters = {"-a", "adpt_or_pri_tag", "adapter", Kind::SubListAlways, settingRows};
// The lsvntprt table without the -R refresh row, with the adapter row swapped for the settings
// one.
const Row* const chvntprtRows[] = {&interactiveD, &hostList, &printers, &changeAdapters,
                                   nullptr};

}  // namespace

// Each exported list points at the first row pointer of its table. The tables themselves stay in
// this file's anonymous namespace.
const OptionList mkvntdevOptions = mkvntdevRows;
const OptionList mkvntqueOptions = mkvntqueRows;
const OptionList mkbootpOptions = mkbootpRows;
const OptionList lsvntprtOptions = lsvntprtRows;
const OptionList chvntprtOptions = chvntprtRows;

// Separate objects with the same flag, tag and kind as rowDevice. The set-up code reads their flag
// and tag directly.
const OptionDescriptor chvntdevDevice = {"-d", "device_name", nullptr,
                                         Kind::RequiredValue, nullptr};
const OptionDescriptor chvntqueQueue = {"-q", "queue_name", nullptr, Kind::RequiredValue, nullptr};
const OptionDescriptor lsvntdevDevice = {"-d", "device_name", nullptr,
                                         Kind::RequiredValue, nullptr};
// Untagged -c switches of the same kind as rowC.
const OptionDescriptor lsvntdevLine = {"-c", nullptr, nullptr, Kind::RequiredSwitch, nullptr};
const OptionDescriptor lsvntqueQueue = {"-q", "queue_name", nullptr, Kind::RequiredValue, nullptr};
const OptionDescriptor lsvntqueLine = {"-c", nullptr, nullptr, Kind::RequiredSwitch, nullptr};
const OptionDescriptor rmvntdevDevice = {"-d", "device_name", nullptr,
                                         Kind::RequiredValue, nullptr};
const OptionDescriptor rmvntqueQueue = {"-q", "queue_name", nullptr, Kind::RequiredValue, nullptr};

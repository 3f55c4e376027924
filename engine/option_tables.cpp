// Option rows of the commands. Kinds: 0 end row, 1 switch ending the scan,
// 2 switch, 3 required switch, 4 optional value, 5 value required when
// given, 6 required flag with optional value, 7 required flag and value,
// 10/11 name=value arguments (11 required), 12/13 host list, 14/15 switch
// continuing in its sub-list (15 required), 16 sub-list also when absent.
#include "engine/option_tables.h"

namespace {

using Row = OptionDescriptor;

// Rows shared between tables.
const Row rowC = {"-c", nullptr, nullptr, 3, nullptr};
const Row rowDevice = {"-d", "device_name", nullptr, 7, nullptr};
const Row rowPairs = {"-o", nullptr, nullptr, 10, nullptr};
const Row rowEnd = {nullptr, nullptr, nullptr, 0, nullptr};

// ---- mkvntdev -----------------------------------------------------------------
const Row serialPort = {"-p", "serial_device", nullptr, 7, nullptr};
const Row serialOther = {"-a", "other_serial_device", nullptr, 5, nullptr};
const Row* const serialRows[] = {&serialPort, &serialOther, &rowPairs, nullptr};

const Row parallelPort = {"-p", "parallel_device", nullptr, 7, nullptr};
const Row parallelOther = {"-a", "other_parallel_device", nullptr, 5, nullptr};
const Row* const parallelRows[] = {&parallelPort, &parallelOther, &rowPairs, nullptr};

const Row networkHost = {"-h", "network_host", nullptr, 7, nullptr};
const Row networkPorts = {"-p", "veltor_ports", nullptr, 5, nullptr};
const Row* const networkRows[] = {&networkHost, &networkPorts, &rowPairs, nullptr};

const Row serial = {"-ser", "transport_type", "serial", 14, serialRows};
const Row parallel = {"-par", "transport_type", "parallel", 14, parallelRows};
const Row network = {"-net", "transport_type", "network", 14, networkRows};
const Row* const mkvntdevRows[] = {&rowC, &rowDevice, &serial, &parallel, &network, &rowEnd,
                                   nullptr};

// ---- mkvntque -----------------------------------------------------------------
const Row queueName = {"-q", "queue_name", nullptr, 7, nullptr};
const Row aliases = {"-a", "aliases_list", nullptr, 5, nullptr};
const Row description = {"-b", "printer_desc", nullptr, 5, nullptr};
const Row pdd = {"-p", "pdd", nullptr, 7, nullptr};
const Row dataStream = {"-s", "ds_list", nullptr, 7, nullptr};
const Row* const mkvntqueRows[] = {&rowC, &queueName, &aliases, &description, &rowDevice,
                                   &pdd, &dataStream, &rowPairs, nullptr};

// ---- mkbootp ------------------------------------------------------------------
const Row hwaddr = {"-a", "bootp_hwaddr", nullptr, 7, nullptr};
const Row gateway = {"-g", "bootp_gateway", nullptr, 7, nullptr};
const Row subnet = {"-m", "bootp_subnet", nullptr, 7, nullptr};
const Row bootpHost = {"-h", "network_host", nullptr, 7, nullptr};
const Row nettype = {"-t", "bootp_nettype", nullptr, 7, nullptr};
const Row* const mkbootpRows[] = {&rowC, &hwaddr, &gateway, &subnet, &bootpHost, &nettype,
                                  nullptr};

// ---- lsvntprt -----------------------------------------------------------------
const Row* const emptyRows[] = {nullptr};
const Row interactive = {"-i", "interactive_tag", "interactive", 2, nullptr};
const Row colon = {"-q", "lsvntprt_output_type", "colon", 2, nullptr};
const Row verbose = {"-v", "lsvntprt_display_type", "verbose_list", 1, nullptr};
const Row ipList = {"-d", "lsvntprt_display_type", "ip_list", 1, nullptr};
const Row shortList = {"-s", "lsvntprt_display_type", "short_list", 1, nullptr};
const Row longList = {"-l", "lsvntprt_display_type", "long_list", 1, nullptr};
const Row fileList = {"-f", "lsvntprt_display_type", "file_list", 1, nullptr};
const Row printerList = {"-L", "lsvntprt_display_type", "printer_list", 1, nullptr};
const Row* const listOptionRows[] = {&interactive, &colon,    &verbose,    &ipList,
                                     &shortList,   &longList, &fileList,   &printerList,
                                     nullptr};

const Row interactiveD = {"-D", nullptr, nullptr, 14, nullptr};
const Row refresh = {"-R", nullptr, nullptr, 4, nullptr};
const Row hostList = {"-h", nullptr, nullptr, 12, nullptr};
const Row printers = {"-p", "adpt_or_pri_tag", "printer", 14, emptyRows};
const Row listAdapters = {"-a", "adpt_or_pri_tag", "adapter", 16, listOptionRows};
const Row* const lsvntprtRows[] = {&interactiveD, &refresh, &hostList, &printers, &listAdapters,
                                   nullptr};

// ---- chvntprt -----------------------------------------------------------------
const Row contactName = {"-c", "adpt_contact_name", nullptr, 5, nullptr};
const Row contactLoc = {"-l", "adpt_contact_loc", nullptr, 5, nullptr};
const Row vntlink = {"-L", "adpt_vntlink_active", nullptr, 5, nullptr};
const Row ipx = {"-N", "adpt_ipx_active", nullptr, 5, nullptr};
const Row apple = {"-A", "adpt_apple_active", nullptr, 5, nullptr};
const Row tcpip = {"-P", "adpt_tcpip_active", nullptr, 5, nullptr};
const Row tcpipBootp = {"-B", "adpt_tcpip_bootp", nullptr, 5, nullptr};
const Row jobTimeout = {"-t", "adpt_job_timeout", nullptr, 5, nullptr};
const Row laa = {"-u", "adpt_LAA", nullptr, 5, nullptr};
const Row reset = {"-R", "reset_adapter", "reset", 2, nullptr};
const Row* const settingRows[] = {&contactName, &contactLoc, &vntlink,    &ipx, &apple,
                                  &tcpip,       &tcpipBootp, &jobTimeout, &laa, &reset,
                                  nullptr};
const Row changeAdapters = {"-a", "adpt_or_pri_tag", "adapter", 16, settingRows};
const Row* const chvntprtRows[] = {&interactiveD, &hostList, &printers, &changeAdapters,
                                   nullptr};

}  // namespace

const OptionList mkvntdevOptions = mkvntdevRows;
const OptionList mkvntqueOptions = mkvntqueRows;
const OptionList mkbootpOptions = mkbootpRows;
const OptionList lsvntprtOptions = lsvntprtRows;
const OptionList chvntprtOptions = chvntprtRows;

const OptionDescriptor chvntdevDevice = {"-d", "device_name", nullptr, 7, nullptr};
const OptionDescriptor chvntqueQueue = {"-q", "queue_name", nullptr, 7, nullptr};
const OptionDescriptor lsvntdevDevice = {"-d", "device_name", nullptr, 7, nullptr};
const OptionDescriptor lsvntdevLine = {"-c", nullptr, nullptr, 3, nullptr};
const OptionDescriptor lsvntqueQueue = {"-q", "queue_name", nullptr, 7, nullptr};
const OptionDescriptor lsvntqueLine = {"-c", nullptr, nullptr, 3, nullptr};
const OptionDescriptor rmvntdevDevice = {"-d", "device_name", nullptr, 7, nullptr};
const OptionDescriptor rmvntqueQueue = {"-q", "queue_name", nullptr, 7, nullptr};

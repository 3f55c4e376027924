// What the next device command does with what a device command cut short
// left: mkvntdev, chvntdev and rmvntdev order their steps so that a kill
// leaves at most temporary names in the store and in /etc/tmpfiles.d (a
// device file with a second link among them) and a device without its
// boot entry; nothing they leave depends on a file not being seen.
#pragma once

// Under the store lock (root only; for anyone else nothing): the temporary
// names killed writers left in vir_devices and /etc/tmpfiles.d go (a device
// file made with a second link has one again), and every device as the
// commands write it that has no boot entry gets one from its node (made
// again first where it is missing), said with message 2930. Boot entries
// are never removed here.
void putDevicesInOrder();

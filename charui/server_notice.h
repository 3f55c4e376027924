// The full manager's notice on a character terminal that the Corvane server
// no longer answers (its statuses are not current), shown under the title
// of the printer list and the panel page until the server answers again.
#pragma once

// Once, when the printer screens start: the liveness reports of the data
// model (its status-line kinds) reach this notice.
void watchServerForNotice();
// The notice's text while the server is silent, else null.
const char* serverNotice();
// True once after the notice came or went: the page is to be drawn again.
bool takeServerNoticeChange();

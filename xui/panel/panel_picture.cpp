// The panel window's pictures through the picture cache.
#include "xui/panel/panel_picture.h"

#include "model/gengui.h"
#include "xui/shell/pictures.h"

Pixmap panel_picture(Widget board, uint16_t printer_type, int* width, int* height)
{
    *width = *height = 0;
    const char* directory = get_printer_type_dir(printer_type);
    if (directory == nullptr)
        return 0;
    // picture_pixmap takes height before width, hence the swapped order. A failed read resets both
    // sizes to 0 below.
    Pixmap picture = picture_pixmap(board, directory, "oppanel_GUI", height, width);
    if (picture == 0)
        *width = *height = 0;
    return picture;
}

Pixmap panel_icon(Widget shell, int error)
{
    int height = 0, width = 0;
    // The icon's size is read and discarded.
    return picture_pixmap(shell, get_icon_dir(), error ? "fperror" : "fpicon", &height, &width);
}

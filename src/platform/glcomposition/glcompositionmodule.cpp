// The OpenGL composition module: only what makes a window compose its
// widgets through OpenGL, loaded by the app window on platforms that do
// (see platform/views/appwindow.cpp), so elsewhere the OpenGL widget
// libraries are never mapped.
#include <QOpenGLWidget>

extern "C" Q_DECL_EXPORT void qh_gl_composition(QWidget *window)
{
    // A hidden OpenGL child is what asks the window for OpenGL composition.
    auto *composition = new QOpenGLWidget(window);
    composition->setObjectName(QStringLiteral("qh_gl_composition"));
    composition->hide();
}

/*
 * Finds out whether OpenGL here is rendered by the CPU: a temporary context is made current on an
 * offscreen surface, its renderer string is read and then searched for the names of Mesa's
 * software renderers.
 */
#include "platform/gl/SoftwareGl.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QString>

namespace platform {
namespace {

// The renderer string of a throwaway GL context; empty when none can be made.
QString ProbeGlRenderer() {
  QOpenGLContext context;
  if (!context.create()) return {};
  QOffscreenSurface surface;
  surface.setFormat(context.format());
  surface.create();
  if (!context.makeCurrent(&surface)) return {};
  const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
  // The text belongs to the GL implementation, so it is copied before the context is released.
  const QString renderer = name ? QString::fromLatin1(name) : QString();
  context.doneCurrent();
  return renderer;
}

bool IsSoftwareRenderer(const QString& renderer) {
  return renderer.isEmpty() || renderer.contains(QLatin1String("llvmpipe")) ||
         renderer.contains(QLatin1String("softpipe")) || renderer.contains(QLatin1String("swrast"));
}

}  // namespace

bool UsesSoftwareGl() {
  static const bool software = IsSoftwareRenderer(ProbeGlRenderer());
  return software;
}

}  // namespace platform

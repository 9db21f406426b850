// A library of creatable types for the object type manager's tests, built
// as the program's plugins are: it carries no copy of the library but uses
// the one that the program loading it exports, so that its objects live on
// the program's heap and the program frees them.
#include "duvuro/guobject.h"
#include "duvuro/guobjecttypemanager.h"
#include "duvuro/guwstr.h"

namespace {

int g_liveObjects = 0;

} // namespace

namespace typeplugin {

class PluginCircle : public GuDynObject {
    GU_DECLARE_DYNAMIC(PluginCircle)

public:
    PluginCircle() { ++g_liveObjects; }
    ~PluginCircle() override { --g_liveObjects; }
    GuString ToString() const override { return GuString(u"a circle made by the plugin"); }
};

GU_IMPLEMENT_DYNAMIC(PluginCircle, GuDynObject)

} // namespace typeplugin

extern "C" {

// The creator of this library's types ("typeplugin", whether the file is
// libtypeplugin.so or typeplugin.dll); null for a name it does not make.
DUVURO_API GuDynObject* typeplugin_ObjectCreator(const GWCHAR* typeName)
{
    if (typeName && GuWcsCmp(typeName, u"Circle") == 0)
        return new typeplugin::PluginCircle;
    return nullptr;
}

// Objects of this library not yet destroyed.
DUVURO_API int typeplugin_LiveObjects() { return g_liveObjects; }

// The names a composed symbol look-up may land on, each telling which.
DUVURO_API int foo_ObjectCreator() { return 1; }
DUVURO_API int fooObjectCreator() { return 2; }
DUVURO_API int ObjectCreator() { return 3; }
}

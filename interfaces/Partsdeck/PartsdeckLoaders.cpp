// Partsdeck: registers one empty instance of every interface set (two or three for the sets bound
// to a device protocol) when a host loads its objects. It has no objects, threads or methods.
#include "framework/ModuleRegistrar.h"
#include "interfaces/Partsdeck/EmptyInterfaceSetLoader.h"
#include "interfaces/PartsdeckSets.h"

namespace Partsdeck {
namespace {

// In registration order.
constexpr ModuleRegistrar::Loader kLoaders[] = {
    &RegisterEmptyInterfaceSet<IAdaptorSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<IAuthenticationCtrlSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<IAVOperationSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<IBusinessTaskQueueSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<IChannelInfoMgrSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<ICustomerInfoSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<ICXImageSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<IDeviceDetectorSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<IDeviceIdentityInfoConfirmSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<IDeviceManagerSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<IDownloadMgrSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<IEncryptionAlgorithmSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<IErrorInfoMgrSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<IEventConcurrencyMgrSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<IHttpClientFactorySet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<IHttpSvrSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<IServedFolderSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<IImageOperationSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<IImageOverlapSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<IIntercomConnectionMgrSet, ObjectNames::Protocols>,
    &RegisterEmptyInterfaceSet<IIVSFrameAnalyCtrlSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<IJpegDecSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<ILocalFileSystemSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<ILocalPlayMrgSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<IMemoryDrawMgrSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<IMessageForwardingSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<IMultiNodeDisplayMgrSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<INameFormatConfigMgrSet, ObjectNames::PlainAndProtocol2>,
    &RegisterEmptyInterfaceSet<IPictureSubscribeSet, ObjectNames::Protocol2>,
    &RegisterEmptyInterfaceSet<IPipWinCtrlSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<IPlayerMgrSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<IPromptDisplaySet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<IPTZControlSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<IPTZLocateSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<IRealtimeStreamMgrSet, ObjectNames::Protocols>,
    &RegisterEmptyInterfaceSet<IRealtimeStreamPlayerSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<IRealtimeVideoExceptionMgrSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<IRemoteComSerialMgrSet, ObjectNames::PlainAndProtocols>,
    &RegisterEmptyInterfaceSet<IRemoteDeviceMgrSet, ObjectNames::PlainAndProtocols>,
    &RegisterEmptyInterfaceSet<IRemoteFileDownloadMgrSet, ObjectNames::Protocol2>,
    &RegisterEmptyInterfaceSet<IRemoteFileManagerSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<IRemoteFileStreamMgrSet, ObjectNames::PlainAndProtocols>,
    &RegisterEmptyInterfaceSet<IRemoteInfoQueryingSet, ObjectNames::PlainAndProtocols>,
    &RegisterEmptyInterfaceSet<IRemoteLogOnlineBackUpMgrSet, ObjectNames::PlainAndProtocols>,
    &RegisterEmptyInterfaceSet<IRemoteTrafficFlowStreamSet, ObjectNames::PlainAndProtocols>,
    &RegisterEmptyInterfaceSet<ISerialCrabPicSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<IShapeEleDrawSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<ISnapManagerSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<ISusWindowCtrlSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<ITIFFParserSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<ITimerSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<ITranslationTableSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<IRulepenFactorySet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<IVMSUISet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<IVoiceIntercomCtrlSet, ObjectNames::Plain>,
    &RegisterEmptyInterfaceSet<IWinEventManagerSet, ObjectNames::Plain>,
};
// The table counts loaders, not instances: a set with three object names is still one entry. Of
// the 56 loaders, 45 register the plain name, 6 register three names, 3 register two and 2
// register one protocol name, which makes 45 + 18 + 6 + 2 = 71 instances when each loader runs
// once and nothing fails. Adding or dropping a set must change this number too, or the build
// stops.
static_assert(sizeof(kLoaders) / sizeof(kLoaders[0]) == 56);

// Hands over function pointers only. No set is created here; the instances come into being later,
// when a loader is called with a host's context, so this can run before any host exists.
bool AddLoaders() {
    // Goes from front to back, so the registrar receives the loaders in table order. The loaders
    // share no state: one that runs out of memory leaves out only its own remaining names, so a
    // failure at "Protocol2" in a three-name set also drops "Protocol3", after "" has been
    // handled.
    for (ModuleRegistrar::Loader loader : kLoaders) {
        ModuleRegistrar::Instance().AddLoader(loader);
    }
    // Constant, because a value is needed only to make the call usable as an initialiser; it does
    // not tell whether the registrar kept the loaders.
    return true;
}

// Initialising this constant is what runs AddLoaders, during static initialisation of the module.
// The registrar must therefore be usable that early, whatever the order among source files;
// kLoaders is constexpr and needs no such care. If this code is linked from a static library and
// nothing refers to its object file, the linker may leave it out, and then no loader is added.
[[maybe_unused]] const bool kLoadersAdded = AddLoaders();

}  // namespace
}  // namespace Partsdeck

#pragma once
// The event parser of a motor or non-motor vehicle at a junction: slices of the delivered bytes or, where the device asks for it, cut-outs in its own picture grid.
#include "media/events/EventParserKit.h"
#include "media/events/IEvent.h"

namespace Avcore {

class CTrafficJunctionEvent : public IEvent {
  public:
    CTrafficJunctionEvent(const ComponentContext* context, const char* folder, const PictureWriter* writer);
    ~CTrafficJunctionEvent() override;
    bool Handle(const char* eventText, const unsigned char* picture, int pictureLength) override;

    static IEvent* Create(const ComponentContext* context, const char* folder, const PictureWriter* writer);

  private:
    bool CutOutEnabled() const;
    void NonMotorSteps(const unsigned char* picture, int pictureLength);
    void VehicleSteps(const unsigned char* picture, int pictureLength);

    EventParserKit kit_;
    std::string nonMotorScenePath_;
    std::string faceScenePath_;
    std::string vehicleScenePath_;
};

}  // namespace Avcore
